#include "update/DiffNameReply.h"

#include <cstdlib>

namespace {

// A small strict reader: enough JSON for one flat answer, with nesting bounded
// so a hostile answer cannot exhaust the stack.
class JsonReader {
public:
    JsonReader(const char* text, size_t length) : at_(text), end_(text + length) {}

    bool ReadObject(DiffNameReply& out) {
        Blank();
        if (!Take('{')) return false;
        Blank();
        if (Take('}')) return AtEnd();
        for (;;) {
            std::string key;
            Blank();
            if (!ReadString(&key)) return false;
            Blank();
            if (!Take(':')) return false;
            Blank();
            if (key == "code" && Peek() != '"') {
                if (!ReadInteger(&out.code)) return false;
                out.has_code = true;
            } else if (key == "msg" && Peek() == '"') {
                if (!ReadString(&out.msg)) return false;
                out.has_msg = true;
            } else if (!SkipValue(0)) {
                return false;
            }
            Blank();
            if (Take('}')) return AtEnd();
            if (!Take(',')) return false;
        }
    }

private:
    static constexpr int kMaxDepth = 32;

    char Peek() const { return at_ < end_ ? *at_ : '\0'; }
    bool Take(char c) {
        if (at_ < end_ && *at_ == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Blank() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\r' || *at_ == '\n')) ++at_;
    }
    bool AtEnd() {
        Blank();
        // A trailing zero byte (as buffers from the service carry) ends the text too.
        while (at_ < end_ && *at_ == '\0') ++at_;
        return at_ == end_;
    }

    bool ReadString(std::string* out) {
        if (!Take('"')) return false;
        while (at_ < end_) {
            char c = *at_++;
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (at_ >= end_) return false;
            char e = *at_++;
            switch (e) {
                case '"': case '\\': case '/': out->push_back(e); break;
                case 'b': out->push_back('\b'); break;
                case 'f': out->push_back('\f'); break;
                case 'n': out->push_back('\n'); break;
                case 'r': out->push_back('\r'); break;
                case 't': out->push_back('\t'); break;
                case 'u': {
                    if (end_ - at_ < 4) return false;
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        char h = *at_++;
                        code <<= 4;
                        if (h >= '0' && h <= '9') code |= unsigned(h - '0');
                        else if (h >= 'a' && h <= 'f') code |= unsigned(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F') code |= unsigned(h - 'A' + 10);
                        else return false;
                    }
                    AppendUtf8(code, out);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    static void AppendUtf8(unsigned code, std::string* out) {
        if (code < 0x80) {
            out->push_back(char(code));
        } else if (code < 0x800) {
            out->push_back(char(0xC0 | (code >> 6)));
            out->push_back(char(0x80 | (code & 0x3F)));
        } else {
            out->push_back(char(0xE0 | (code >> 12)));
            out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(char(0x80 | (code & 0x3F)));
        }
    }

    // A JSON number; only integers count as a code.
    bool ReadNumberText(std::string* text) {
        const char* start = at_;
        Take('-');
        while (at_ < end_ && ((*at_ >= '0' && *at_ <= '9') || *at_ == '.' || *at_ == 'e' || *at_ == 'E' ||
                              *at_ == '+' || *at_ == '-'))
            ++at_;
        text->assign(start, at_);
        return !text->empty() && *text != "-";
    }
    bool ReadInteger(long long* out) {
        std::string text;
        if (!ReadNumberText(&text)) return false;
        char* stop = nullptr;
        long long value = std::strtoll(text.c_str(), &stop, 10);
        if (*stop != '\0') return false;
        *out = value;
        return true;
    }
    bool Literal(const char* word) {
        for (const char* w = word; *w; ++w)
            if (!Take(*w)) return false;
        return true;
    }

    bool SkipValue(int depth) {
        if (depth > kMaxDepth) return false;
        Blank();
        char c = Peek();
        if (c == '"') {
            std::string ignored;
            return ReadString(&ignored);
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            Blank();
            if (Take(close)) return true;
            for (;;) {
                if (c == '{') {
                    std::string key;
                    Blank();
                    if (!ReadString(&key)) return false;
                    Blank();
                    if (!Take(':')) return false;
                }
                if (!SkipValue(depth + 1)) return false;
                Blank();
                if (Take(close)) return true;
                if (!Take(',')) return false;
            }
        }
        if (c == 't') return Literal("true");
        if (c == 'f') return Literal("false");
        if (c == 'n') return Literal("null");
        std::string number;
        return ReadNumberText(&number);
    }

    const char* at_;
    const char* end_;
};

}  // namespace

bool ParseDiffNameReply(const char* text, size_t length, DiffNameReply& out) {
    out = DiffNameReply();
    if (!text) return false;
    JsonReader reader(text, length);
    if (reader.ReadObject(out)) return true;
    out = DiffNameReply();
    return false;
}

bool IsSafeDiffListName(const std::string& name) {
    if (name.empty() || name.size() > 63 || name == "." || name == "..") return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name) {
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '?' || c == '#' || c == '%') return false;
    }
    return true;
}

std::string ToLayout2Name(const std::string& name) {
    std::string out;
    size_t from = 0;
    for (size_t at = name.find(".zip"); at != std::string::npos; at = name.find(".zip", from)) {
        out.append(name, from, at - from);
        out += "_v2.zip";
        from = at + 4;
    }
    out.append(name, from, std::string::npos);
    return out;
}

#include "ui/CCMiniHtmlParser.h"

#include "diag/Log.h"

namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string cutAtCharacter(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

const std::vector<CCMiniHtmlParser::Data>& CCMiniHtmlParser::Parse(const std::string& text) {
    stack_.clear();
    result_.clear();
    text_ = &text;
    budget_ = 4 * text.size() + 65536;
    spent_ = false;
    parseRuns(0, false);
    if (spent_) {
        CCLog(3, "rich text: mark-up of %zu bytes is too tangled, the rest is not shown",
              text.size());
    }
    stack_.clear();
    text_ = nullptr;
    return result_;
}

bool CCMiniHtmlParser::spend() {
    if (budget_ == 0) {
        spent_ = true;
        return false;
    }
    --budget_;
    return true;
}

// Reads text runs, line breaks and elements from pos. Outside an element it
// runs to the end; inside one it stops at an unescaped "</" and returns its
// position (kFailed when the text ends first).
size_t CCMiniHtmlParser::parseRuns(size_t pos, bool inElement) {
    const std::string& s = *text_;
    size_t runStart = pos;
    size_t insertAt = result_.size();
    while (pos < s.size()) {
        if (!spend()) return kAbort;
        if (s[pos] != '<') {
            ++pos;
            continue;
        }
        if (inElement && pos + 1 < s.size() && s[pos + 1] == '/' &&
            !(pos > 0 && s[pos - 1] == '\\')) {
            emitRun(runStart, pos, insertAt);
            return pos;
        }
        if (size_t brLen = breakLength(pos)) {
            emitRun(runStart, pos, insertAt);
            emit(kLineBreak, s.substr(pos, brLen), result_.size());
            pos += brLen;
            runStart = pos;
            insertAt = result_.size();
            continue;
        }
        if (stack_.size() < kMaxDepth) {
            size_t end = readElement(pos);
            if (end == kAbort) return kAbort;
            if (end != kFailed) {
                // The text before the element goes in front of what it produced.
                emitRun(runStart, pos, insertAt);
                pos = end;
                runStart = pos;
                insertAt = result_.size();
                continue;
            }
        }
        ++pos;  // not an element: the "<" is an ordinary character
    }
    // An element left open keeps the segments of its content.
    emitRun(runStart, s.size(), insertAt);
    return inElement ? kFailed : s.size();
}

// Reads the element starting at the "<" at pos; returns the position after
// it, or kFailed with the stack as it was.
size_t CCMiniHtmlParser::readElement(size_t pos) {
    const std::string& s = *text_;
    Atom atom;
    size_t p = readName(pos + 1, &atom.name);
    if (p == kAbort) return kAbort;
    if (atom.name.empty()) return kFailed;
    for (;;) {
        p = skipBlanks(p);
        if (p == kAbort) return kAbort;
        if (p >= s.size() || !isNameChar(s[p])) break;
        p = readAttribute(p, atom);
        if (p == kAbort || p == kFailed) return p;
    }
    if (p + 1 < s.size() && s[p] == '/' && s[p + 1] == '>') {
        stack_.push_back(std::move(atom));
        emit(kText, std::string(), result_.size());  // so the element takes effect once
        stack_.pop_back();
        return p + 2;
    }
    if (p >= s.size() || s[p] != '>') return kFailed;
    stack_.push_back(std::move(atom));
    size_t close = parseRuns(p + 1, true);
    if (close == kAbort) return kAbort;
    stack_.pop_back();
    if (close == kFailed) return kFailed;
    // The closing name is required but not compared with the opening one.
    std::string closeName;
    p = readName(close + 2, &closeName);
    if (p == kAbort) return kAbort;
    if (closeName.empty()) return kFailed;
    p = skipBlanks(p);
    if (p == kAbort) return kAbort;
    if (p >= s.size() || s[p] != '>') return kFailed;
    return p + 1;
}

size_t CCMiniHtmlParser::readAttribute(size_t pos, Atom& atom) {
    const std::string& s = *text_;
    Attr attr;
    size_t p = readName(pos, &attr.name);
    if (p == kAbort) return kAbort;
    p = skipBlanks(p);
    if (p == kAbort) return kAbort;
    if (p >= s.size() || s[p] != '=') return kFailed;
    p = skipBlanks(p + 1);
    if (p == kAbort) return kAbort;
    if (p >= s.size() || (s[p] != '\'' && s[p] != '"')) return kFailed;
    const char quote = s[p];
    const size_t begin = ++p;
    for (;; ++p) {
        if (p >= s.size()) return kFailed;
        if (!spend()) return kAbort;
        if (s[p] == quote && s[p - 1] != '\\') break;  // a backslash keeps the quote in
    }
    attr.value = cutAtCharacter(s.substr(begin, p - begin), kMaxRunBytes);
    atom.attrs.push_back(std::move(attr));
    return p + 1;
}

size_t CCMiniHtmlParser::readName(size_t pos, std::string* name) {
    const std::string& s = *text_;
    size_t p = pos;
    while (p < s.size() && isNameChar(s[p])) {
        if (!spend()) return kAbort;
        ++p;
    }
    name->assign(s, pos, std::min(p - pos, kMaxRunBytes));
    return p;
}

size_t CCMiniHtmlParser::skipBlanks(size_t pos) {
    const std::string& s = *text_;
    while (pos < s.size() && isBlank(s[pos])) {
        if (!spend()) return kAbort;
        ++pos;
    }
    return pos;
}

size_t CCMiniHtmlParser::breakLength(size_t pos) const {
    const std::string& s = *text_;
    if (pos + 3 >= s.size() || s[pos + 1] != 'b' || s[pos + 2] != 'r') return 0;
    if (s[pos + 3] == '>') return 4;
    return pos + 4 < s.size() && s[pos + 3] == '/' && s[pos + 4] == '>' ? 5 : 0;
}

void CCMiniHtmlParser::emitRun(size_t begin, size_t end, size_t insertAt) {
    if (end <= begin) return;
    // Cut in place: a failed element's run may reach to the end of a long text.
    size_t length = end - begin;
    if (length > kMaxRunBytes) {
        length = kMaxRunBytes;
        while (length > 0 && (static_cast<unsigned char>((*text_)[begin + length]) & 0xC0) == 0x80) --length;
    }
    emit(kText, text_->substr(begin, length), insertAt);
}

void CCMiniHtmlParser::emit(int kind, std::string text, size_t insertAt) {
    Data data;
    data.kind = kind;
    data.text = std::move(text);
    data.elements = stack_;
    result_.insert(result_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(data));
}

/*
 * Parses a raw response header into a status code, named lines, cookies and the settings that
 * control how the body is read. FindHeaderEnd tells a caller when the header is complete;
 * ParseHttpHeader then takes it line by line and calls Interpret last. Interpret works from the
 * stored lines, so it needs them all in place before it runs. Lines without a colon are skipped,
 * while a bad status line or length fails the whole parse.
 */
#include "http/HttpHeader.h"

#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const char* begin, const char* end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    return std::string(begin, end);
}

std::string Trim(const std::string& text) { return Trim(text.data(), text.data() + text.size()); }

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The comma-separated tokens of a header value, trimmed.
std::vector<std::string> Tokens(const std::string& value, char separator = ',') {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(separator, start);
        if (end == std::string::npos) end = value.size();
        std::string token = Trim(value.substr(start, end - start));
        if (!token.empty()) tokens.push_back(token);
        start = end + 1;
    }
    return tokens;
}

// A non-negative decimal without sign or junk, below 2^62.
bool ParseLength(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // Tested before the multiplication, so value * 10 plus a digit stays within int64_t
        // however many digits come.
        if (value > (int64_t{1} << 62) / 10) return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

void HttpHeader::Clear() { *this = HttpHeader(); }

// The pointer leads into the stored line and is invalid once that line is replaced or the header
// cleared. A null name is looked up as an empty one, which ParseHeaderLine never stores.
const char* HttpHeader::Find(const char* name) const {
    auto it = lines.find(name != nullptr ? name : "");
    return it == lines.end() ? nullptr : it->second.c_str();
}

bool HttpHeader::ParseStatusLine(const char* line, size_t len) {
    // The shortest accepted line is "HTTP/1.1 200" with 12 bytes: the blank is at 8, and 4 more
    // cover it and the three digits. What follows the digits is not looked at.
    if (len < 12 || strncmp(line, "HTTP/", 5) != 0) return false;
    const char* blank = static_cast<const char*>(memchr(line, ' ', len));
    if (blank == nullptr || static_cast<size_t>(blank - line) + 4 > len) return false;
    for (int i = 0; i < 3; ++i) {
        char c = blank[1 + i];
        if (c < '0' || c > '9') return false;
        reply_code[i] = c;
    }
    reply_code[3] = 0;
    http10 = strncmp(line, "HTTP/1.0", 8) == 0 || strncmp(line, "HTTP/0.9", 8) == 0;
    return true;
}

void HttpHeader::ParseHeaderLine(const char* line, size_t len) {
    const char* colon = static_cast<const char*>(memchr(line, ':', len));
    if (colon == nullptr) return;
    std::string name = Trim(line, colon);
    if (name.empty()) return;
    std::string value = Trim(colon + 1, line + len);
    if (EqualsNoCase(name, "Set-Cookie")) {
        Cookie cookie;
        // Kept by cookie name, because lines holds one value per header name and several
        // Set-Cookie lines would replace each other there.
        if (ParseSetCookie(value, cookie)) cookies[cookie.name] = cookie;
    }
    auto it = lines.find(name);
    if (it != lines.end()) lines.erase(it);  // the last line of a name wins, with its own spelling
    lines.emplace(std::move(name), std::move(value));
}

bool HttpHeader::Interpret() {
    content_length = -1;
    if (const char* length = Find("Content-Length")) {
        // With a malformed length the end of the body would be a guess, so the header is refused,
        // even when a transfer coding would have overridden the length.
        if (!ParseLength(Trim(std::string(length)), content_length)) return false;
    }
    chunked = false;
    if (const char* coding = Find("Transfer-Encoding")) {
        std::vector<std::string> codings = Tokens(coding);
        // Only a final chunked coding marks its own end. With any other, chunked stays false and
        // the length -1, so FramingOf reads until the close.
        chunked = !codings.empty() && EqualsNoCase(codings.back(), "chunked");
        content_length = -1;  // a transfer coding overrides any length
    }
    content_encoding = HttpContentEncoding::None;
    if (const char* encoding = Find("Content-Encoding")) {
        std::string token = Trim(std::string(encoding));
        if (EqualsNoCase(token, "gzip") || EqualsNoCase(token, "x-gzip"))
            content_encoding = HttpContentEncoding::Gzip;
        else if (EqualsNoCase(token, "deflate"))
            content_encoding = HttpContentEncoding::Deflate;
    }
    // Connections persist by default except for the versions ParseStatusLine flags as http10. A
    // Connection token overrides this, and if both kinds appear the later one wins.
    keep_alive = !http10;
    if (const char* connection = Find("Connection")) {
        for (const std::string& token : Tokens(connection)) {
            if (EqualsNoCase(token, "close")) keep_alive = false;
            if (EqualsNoCase(token, "keep-alive")) keep_alive = true;
        }
    }
    keep_alive_timeout = kDefaultKeepAliveSeconds;
    if (const char* settings = Find("Keep-Alive")) {
        for (const std::string& setting : Tokens(settings)) {
            size_t equals = setting.find('=');
            if (equals == std::string::npos) continue;
            int64_t seconds = 0;
            // "timeout=5, max=100" gives 5. A missing or malformed timeout leaves the default, and
            // larger values are cut to 86400.
            if (EqualsNoCase(Trim(setting.substr(0, equals)), "timeout") &&
                ParseLength(Trim(setting.substr(equals + 1)), seconds))
                keep_alive_timeout = seconds > 86400 ? 86400 : static_cast<int>(seconds);
        }
    }
    return true;
}

bool HttpHeader::Bodyless() const {
    return reply_code[0] == '1' || strcmp(reply_code, "204") == 0 || strcmp(reply_code, "304") == 0;
}

// Splitting at ';' keeps the comma inside an expires date whole. The first part must be
// name=value, cut at its first '=': "a=b=c" gives the name a and the value "b=c". Unknown
// attributes are ignored, and a repeated one keeps its last value.
bool ParseSetCookie(const std::string& text, HttpCookie& out) {
    std::vector<std::string> parts = Tokens(text, ';');
    if (parts.empty()) return false;
    size_t equals = parts[0].find('=');
    if (equals == std::string::npos) return false;
    out = HttpCookie();
    out.name = Trim(parts[0].substr(0, equals));
    out.value = Trim(parts[0].substr(equals + 1));
    if (out.name.empty()) return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        size_t at = parts[i].find('=');
        // Without '=', at is npos and substr takes the whole part, which is how a bare "secure"
        // gets its key.
        std::string key = Trim(parts[i].substr(0, at));
        std::string value = at == std::string::npos ? "" : Trim(parts[i].substr(at + 1));
        if (EqualsNoCase(key, "expires"))
            out.expires = value;
        else if (EqualsNoCase(key, "domain"))
            out.domain = value;
        else if (EqualsNoCase(key, "path"))
            out.path = value;
        else if (EqualsNoCase(key, "secure"))
            out.secure = true;
    }
    return true;
}

// Returns the byte count up to and including the empty line, or 0 while that has not arrived.
// "HTTP/1.1 200 OK", "A: b" and an empty line, each ended by CR LF, give 17 + 6 + 2 = 25. An empty
// line at the very start does not count as the end.
size_t FindHeaderEnd(const char* data, size_t len) {
    size_t start = 0;
    while (start < len) {
        const char* lf = static_cast<const char*>(memchr(data + start, '\n', len - start));
        if (lf == nullptr) return 0;
        size_t end = static_cast<size_t>(lf - data) + 1;
        if (start > 0 && (data[start] == '\n' || data[start] == '\r')) return end;
        start = end;
    }
    return 0;
}

bool ParseHttpHeader(const char* data, size_t len, HttpHeader& header) {
    header.Clear();
    size_t start = 0;
    bool first = true;
    while (start < len) {
        const char* lf = static_cast<const char*>(memchr(data + start, '\n', len - start));
        size_t end = lf != nullptr ? static_cast<size_t>(lf - data) : len;
        size_t lineLen = end - start;
        if (lineLen > 0 && data[start + lineLen - 1] == '\r') --lineLen;
        if (first) {
            if (!header.ParseStatusLine(data + start, lineLen)) return false;
            first = false;
        } else if (lineLen == 0 || data[start] == '\r') {
            break;
        } else {
            header.ParseHeaderLine(data + start, lineLen);
        }
        start = end + 1;
    }
    // first is still true when there was no input at all, and that counts as a failure.
    return !first && header.Interpret();
}

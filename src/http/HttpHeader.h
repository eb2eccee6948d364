#pragma once
// The parsed header of one response: reply code, the framing and encoding of
// the body, whether the connection may be kept, every header line and the cookies.
// Field names and the tokens that steer the body are compared without regard to case.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct HttpCookie {
    std::string name;
    std::string value;
    std::string path;
    std::string domain;
    std::string expires;
    bool secure = false;
};

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

enum class HttpContentEncoding { None = 0, Gzip = 1, Deflate = 2 };

class HttpHeader {
public:
    using Cookie = HttpCookie;
    static constexpr int kDefaultKeepAliveSeconds = 10;

    char reply_code[4] = {};
    bool http10 = false;          // the status line says HTTP/1.0
    int64_t content_length = -1;  // -1 when absent
    bool chunked = false;
    HttpContentEncoding content_encoding = HttpContentEncoding::None;
    bool keep_alive = false;
    int keep_alive_timeout = kDefaultKeepAliveSeconds;              // seconds
    std::map<std::string, std::string, CaseInsensitiveLess> lines;  // the last line of a name wins
    std::map<std::string, Cookie> cookies;

    void Clear();
    // The value of a header line (any letter case), or null.
    const char* Find(const char* name) const;
    // The status line ("HTTP/x.y ddd ..."), without its line end; false when it is not one.
    bool ParseStatusLine(const char* line, size_t len);
    // One "name: value" line without its line end; lines without a name are ignored.
    void ParseHeaderLine(const char* line, size_t len);
    // Derives framing, encoding and keep-alive from the lines; false when they contradict
    // themselves (a Content-Length that is not a decimal number).
    bool Interpret();
    // Whether the reply code says the body is empty whatever the header says (1xx, 204, 304).
    bool Bodyless() const;
};

// Parses one Set-Cookie value: the first pair is name=value, then the attributes
// expires, domain, path (any case) and the flag secure; other attributes are ignored.
// False when there is no name.
bool ParseSetCookie(const std::string& text, HttpCookie& out);

// Where the header in data[0, len) ends (one past its empty line), or 0 while it is
// incomplete. Lines end in "\n"; a line that is empty or starts with "\r" ends the header.
size_t FindHeaderEnd(const char* data, size_t len);

// Parses the complete header data[0, len) into header; false when it is malformed.
bool ParseHttpHeader(const char* data, size_t len, HttpHeader& header);

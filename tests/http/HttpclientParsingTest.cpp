// The socket-free pieces of the HTTP client: URL encoding, the request bytes,
// the response header and the body decoder (framing, inflation, caps).
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "http/HttpBodyDecoder.h"
#include "http/HttpHeader.h"
#include "http/HttpRequestWriter.h"
#include "http/HttpUrl.h"
#include "http/UrlEncode.h"

namespace {

// The '#' filling means that a terminator can only come from UrlEncode itself. Comparing the
// string's size with len shows that the reported length leaves the terminator out. One spare byte
// lies beyond the size the encoder is told.
std::string Encode(const char* text, size_t size = 256) {
    std::vector<char> out(size + 1, '#');
    int len = -1;
    UrlEncode(text, out.data(), size, kUrlSafeChars, &len);
    EXPECT_EQ(std::string(out.data()).size(), static_cast<size_t>(len));
    return out.data();
}

// windowBits selects the wrapper: 15 gives a zlib stream, and adding 16 gives gzip.
std::string Compress(const std::string& data, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus some slack leaves room for the entire result, so a single deflate call
    // with Z_FINISH can complete the stream.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Repeatable binary data. The second term shifts each block of 256 bytes by 13, so byte 0 is 0 and
// byte 256 is 13; without it all blocks would be equal and a swapped or repeated one could go
// unnoticed.
std::string Pattern(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 7 + (i >> 8) * 13) & 0xFF);
    return out;
}

struct Decoded {
    DecodeStatus status;
    std::string content;
    size_t used;  // bytes of the stream the body took
    std::string seen;  // what the content's observer was shown, in order
    // How often a body was announced to the observer; one response body should give exactly 1.
    int starts = 0;
};

// Records what a content buffer shows its observer.
class Recorder : public HttpContent::Observer {
public:
    explicit Recorder(Decoded* into) : into_(into) {}
    // Forgets what was seen before, so seen describes only the body started last.
    void OnBodyStart() override {
        into_->seen.clear();
        ++into_->starts;
    }
    void OnBodyBytes(const char* data, size_t n) override { into_->seen.append(data, n); }

private:
    // Not owned; the result must outlive the recorder's use of it.
    Decoded* into_;
};

// Feeds stream in pieces of step bytes (0: all at once), then the close when eof.
Decoded Decode(BodyFraming framing, int64_t length, HttpContentEncoding encoding, const std::string& stream,
               size_t step = 0, bool eof = false, int64_t cap = 1 << 20) {
    Decoded result{DecodeStatus::More, "", 0};
    Recorder recorder(&result);
    HttpContent content;
    content.SetObserver(&recorder);
    HttpBodyDecoder decoder;
    result.status = decoder.Start(framing, length, encoding, cap, &content);
    // Start can refuse at once, for example when the declared length is over the cap, and then
    // nothing may be fed.
    if (result.status != DecodeStatus::More) return result;
    size_t at = 0;
    while (at < stream.size() && result.status == DecodeStatus::More && !decoder.IsDone()) {
        size_t piece = step == 0 ? stream.size() - at : std::min(step, stream.size() - at);
        size_t used = 0;
        result.status = decoder.Feed(stream.data() + at, piece, &used);
        // Counts what the decoder took, while at advances by what it was offered. The two part
        // when the body ends inside a piece: "helloSTRAY" with length 5 is offered 10 bytes and
        // takes 5.
        result.used += used;
        at += piece;
    }
    // A finished decoder counts as Done even if the last status was still More.
    if (result.status == DecodeStatus::More && decoder.IsDone()) result.status = DecodeStatus::Done;
    // The close matters only to a body that is still open. It completes one delimited by the close
    // and breaks one that was promised more. Without eof such a body stays at More.
    if (result.status == DecodeStatus::More && eof) result.status = decoder.Finish();
    result.content.assign(content.Data(), static_cast<size_t>(content.Length()));
    return result;
}

}  // namespace

// A space becomes '+', so a real '+' has to be escaped as %2b to stay distinct. '%' counts as
// safe, which keeps text that is already encoded from being encoded twice. Escapes use lower-case
// hex.
TEST(HttpClientUrl, EncodingKeepsSafeBytesAndEscapesTheRest) {
    EXPECT_EQ(Encode("abcXYZ019"), "abcXYZ019");
    EXPECT_EQ(Encode("a b"), "a+b");
    EXPECT_EQ(Encode("~!@#$%&*()-_=[]:;.,/?"), "~!@#$%&*()-_=[]:;.,/?");
    EXPECT_EQ(Encode("a+b\"<>\xe4\xb8\xad"), "a%2bb%22%3c%3e%e4%b8%ad");
    EXPECT_EQ(Encode("already%20encoded"), "already%20encoded");
    // Room runs out: an escape needs three bytes and the terminator one.
    EXPECT_EQ(Encode("ab\xff", 4), "ab");
    // Three bytes of room hold two characters and the terminator, so the text is cut but still
    // terminated.
    EXPECT_EQ(Encode("abc", 3), "ab");
    EXPECT_EQ(Encode("", 1), "");
}

// The scheme may be missing or in any case, the port defaults to 80, and the base path loses its
// outer slashes. Host, port or path can still be filled in when valid is false, as with port
// 99999, so callers have to check valid first.
TEST(HttpClientUrl, BaseUrlsSplitIntoHostPortAndPath) {
    struct Case {
        const char* url;
        const char* host;
        const char* port;
        const char* base;
        bool valid;
    };
    const Case cases[] = {
        {"http://example.org", "example.org", "80", "", true},
        {"HTTP://example.org:8080/cdn/res/", "example.org", "8080", "cdn/res", true},
        {"127.0.0.1:81/a b", "127.0.0.1", "81", "a%20b", true},
        {"http://h:0/x", "h", "0", "x", false},
        {"http://h:99999", "h", "99999", "", false},
        {"https://secure.example.org/", "", "80", "", false},
        {"http:///path", "", "80", "path", false},
    };
    for (const Case& c : cases) {
        HttpUrl url = ParseHttpUrl(c.url);
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.base_path, c.base) << c.url;
        EXPECT_EQ(url.valid, c.valid) << c.url;
    }
    // The default port is left out of the Host value; any other has to be named.
    EXPECT_EQ(ParseHttpUrl("http://h").HostField(), "h");
    EXPECT_EQ(ParseHttpUrl("http://h:8080").HostField(), "h:8080");
}

// A full address is taken as it stands, and "//" borrows only the scheme. A leading '/' replaces
// the whole path, base included, and drops the fragment. A bare name replaces the last segment, so
// b.txt becomes c.txt in the same directory.
TEST(HttpClientUrl, LocationsResolveAgainstTheRequest) {
    HttpUrl current = ParseHttpUrl("http://h:8080/base");
    EXPECT_EQ(ResolveLocation(current, "/base/a/b.txt", "http://other/x?q=1"), "http://other/x?q=1");
    EXPECT_EQ(ResolveLocation(current, "/base/a/b.txt", "//other:81/x"), "http://other:81/x");
    EXPECT_EQ(ResolveLocation(current, "/base/a/b.txt", "/y#top"), "http://h:8080/y");
    EXPECT_EQ(ResolveLocation(current, "/base/a/b.txt", "c.txt"), "http://h:8080/base/a/c.txt");
}

// Compares the entire request, so a moved, added or missing line fails. The same space is written
// as %20 in the path but as '+' in query and cookie values.
TEST(HttpClientRequest, GetCarriesTheFixedLinesInOrder) {
    RequestSetting setting;
    setting.path = "/dir/a file.txt";
    setting.query_pairs[0] = {"v1", "12 3"};
    setting.query_pairs[1] = {"k", "a+b"};
    // Both ends are inclusive, as HTTP ranges are, so this asks for 100 bytes.
    setting.range_start = 100;
    setting.range_end = 199;
    setting.cookie_pairs[0] = {"sid", "x y"};
    setting.cookie_pairs[1] = {"lang", "zh"};
    std::string request;
    ASSERT_TRUE(BuildRequest(ParseHttpUrl("http://example.org:8080/res/"), setting, nullptr, request));
    EXPECT_EQ(
        request,
        "GET /res/dir/a%20file.txt?v1=12+3&k=a%2bb HTTP/1.1\r\n"
        "Host: example.org:8080\r\n"
        "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.24) Gecko/20111103 Firefox/3.6.24\r\n"
        "Accept: */*\r\n"
        "Accept-Encoding: gzip, deflate\r\n"
        "Pragma: no-cache\r\n"
        "Cache-Control: no-cache\r\n"
        "Referer: example.org:8080\r\n"
        "Connection: Keep-Alive\r\n"
        "Keep-Alive: 300\r\n"
        "Range:bytes=100-199\r\n"
        "Cookie: sid=x+y;lang=zh\r\n"
        "\r\n");
}

// The path gains its leading slash and loses the trailing one. The body length of 19 is 3 for
// "a=1", 1 for '&' and 15 for "msg=hello+world", counted after encoding.
TEST(HttpClientRequest, PostCarriesTheFormAndItsLength) {
    RequestSetting setting;
    setting.method = 1;
    setting.path = "report.php/";
    // With no end set, the range stays open: "bytes=5-".
    setting.range_start = 5;
    setting.form_pairs[0] = {"a", "1"};
    setting.form_pairs[1] = {"msg", "hello world"};
    // An empty name ends the list, so the filled pair after it is not sent either.
    setting.form_pairs[2] = {"", "ignored"};
    setting.form_pairs[3] = {"after", "ignored"};
    std::string request;
    ASSERT_TRUE(BuildRequest(ParseHttpUrl("http://h"), setting, nullptr, request));
    std::string head = request.substr(0, request.find("\r\n"));
    EXPECT_EQ(head, "POST /report.php HTTP/1.1");
    EXPECT_NE(request.find("\r\nHost: h\r\n"), std::string::npos);
    EXPECT_NE(request.find("Keep-Alive: 300\r\nRange:bytes=5-\r\n"
                           "Content-Length: 19\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"
                           "a=1&msg=hello+world"),
              std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 19), "a=1&msg=hello+world");
}

TEST(HttpClientRequest, WhatDoesNotFitIsRefused) {
    std::string value(600, 'v');
    RequestSetting setting;
    // Each pair takes 604 bytes. Four with their separators make 2419, over the limit; three make
    // 1814 and fit.
    for (int i = 0; i < 4; ++i) setting.query_pairs[i] = {"key", value.c_str()};
    std::string request;
    EXPECT_FALSE(BuildRequest(ParseHttpUrl("http://h"), setting, nullptr, request));  // URL over 2048
    setting.query_pairs[3] = {};
    EXPECT_TRUE(BuildRequest(ParseHttpUrl("http://h"), setting, nullptr, request));

    std::string huge(5000, 'f');
    RequestSetting post;
    post.method = 1;
    for (int i = 0; i < RequestSetting::kMaxPairs; ++i) post.form_pairs[i] = {"k", huge.c_str()};
    EXPECT_FALSE(BuildRequest(ParseHttpUrl("http://h"), post, nullptr, request));  // over 64 KiB
    // A Location's query is sent as the server wrote it.
    std::string raw = "a=1&b=x+y";
    ASSERT_TRUE(BuildRequest(ParseHttpUrl("http://h/echo"), RequestSetting(), &raw, request));
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /echo?a=1&b=x+y HTTP/1.1");
}

// A length of -1 means that none applies: either the header gave none, or chunked framing
// overrides it as in the third case. HTTP/1.1 keeps the connection unless told to close, and
// HTTP/1.0 closes it unless told to keep it. The timeout stays at 10 when Keep-Alive names none.
TEST(HttpClientHeader, FieldsAndTokensIgnoreCase) {
    struct Case {
        const char* header;
        int64_t length;
        bool chunked;
        HttpContentEncoding encoding;
        bool keepAlive;
        int timeout;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 12, false, HttpContentEncoding::None, true, 10},
        {"HTTP/1.1 200 OK\r\ncontent-length: 7\r\nCONNECTION: Close\r\n\r\n", 7, false, HttpContentEncoding::None,
         false, 10},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, CHUNKED\r\ncontent-length: 9\r\ncontent-encoding: GZIP\r\n\r\n",
         -1, true, HttpContentEncoding::Gzip, true, 10},
        {"HTTP/1.0 200 OK\nContent-Length: 3\nContent-Encoding: deflate\n\n", 3, false, HttpContentEncoding::Deflate,
         false, 10},
        {"HTTP/1.0 200 OK\r\nconnection: keep-alive\r\nkeep-alive: max=5, TimeOut = 30\r\n\r\n", -1, false,
         HttpContentEncoding::None, true, 30},
        {"HTTP/1.1 200 OK\r\nConnection: upgrade, keep-alive\r\nKeep-Alive: max=5\r\n\r\n", -1, false,
         HttpContentEncoding::None, true, 10},
    };
    for (const Case& c : cases) {
        std::string text = c.header;
        // The end is the offset just past the blank line, which here is the whole text. The fourth
        // case shows that bare line feeds are accepted too.
        ASSERT_EQ(FindHeaderEnd(text.data(), text.size()), text.size()) << c.header;
        HttpHeader header;
        ASSERT_TRUE(ParseHttpHeader(text.data(), text.size(), header)) << c.header;
        EXPECT_STREQ(header.reply_code, "200");
        EXPECT_EQ(header.content_length, c.length) << c.header;
        EXPECT_EQ(header.chunked, c.chunked) << c.header;
        EXPECT_EQ(header.content_encoding, c.encoding) << c.header;
        EXPECT_EQ(header.keep_alive, c.keepAlive) << c.header;
        EXPECT_EQ(header.keep_alive_timeout, c.timeout) << c.header;
    }
}

// Repeated fields give the later value, values lose the blanks and tabs around them, and a line
// without a colon is skipped instead of spoiling the header.
TEST(HttpClientHeader, LinesAreFoundInAnyCaseAndTheLastWins) {
    std::string text =
        "HTTP/1.1 302 Found\r\nlocation: /first\r\nX-Note:  padded \t\r\nLOCATION: /second\r\n"
        "no colon here\r\n\r\nbody";
    // Everything from this offset on belongs to the body, so only the bytes before it are parsed.
    size_t end = FindHeaderEnd(text.data(), text.size());
    ASSERT_EQ(text.substr(end), "body");
    HttpHeader header;
    ASSERT_TRUE(ParseHttpHeader(text.data(), end, header));
    EXPECT_STREQ(header.reply_code, "302");
    EXPECT_STREQ(header.Find("Location"), "/second");
    EXPECT_STREQ(header.Find("x-note"), "padded");
    // An absent field gives null, which callers must tell apart from a value.
    EXPECT_EQ(header.Find("Content-Length"), nullptr);
}

// A length that is not entirely a plain number in range refuses the whole header. Reading "12abc"
// as 12 would put the end of the body in a place the server never stated.
TEST(HttpClientHeader, MalformedHeadersAreRefused) {
    const char* bad[] = {
        "HTTP/1.1 2x0 OK\r\n\r\n",
        "ICY 200 OK\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
    };
    for (const char* text : bad) {
        HttpHeader header;
        EXPECT_FALSE(ParseHttpHeader(text, strlen(text), header)) << text;
    }
    // Without a blank line the result is 0, which cannot be a real end, so it can stand for a
    // header that is not complete yet.
    EXPECT_EQ(FindHeaderEnd("HTTP/1.1 200 OK\r\nA: b\r\n", 24), 0u);
}

// Name and value split at the first '=', so "token=a=b" keeps "a=b" as its value. Attribute names
// match in any case.
TEST(HttpClientHeader, CookiesTakeTheirFirstPairAndKnownAttributes) {
    HttpCookie cookie;
    ASSERT_TRUE(ParseSetCookie("sid=abc; Path=/game; Max-Age=60; HttpOnly; DOMAIN=example.org; secure", cookie));
    EXPECT_EQ(cookie.name, "sid");
    EXPECT_EQ(cookie.value, "abc");
    EXPECT_EQ(cookie.path, "/game");
    EXPECT_EQ(cookie.domain, "example.org");
    EXPECT_TRUE(cookie.secure);
    ASSERT_TRUE(ParseSetCookie("token=a=b; expires=Wed, 01 Jan 2031 00:00:00 GMT", cookie));
    EXPECT_EQ(cookie.value, "a=b");
    EXPECT_EQ(cookie.expires, "Wed, 01 Jan 2031 00:00:00 GMT");
    // The same object was secure after the first parse, so parsing has to reset earlier
    // attributes. Otherwise one cookie's flags would leak into the next.
    EXPECT_FALSE(cookie.secure);
    EXPECT_FALSE(ParseSetCookie("=nameless", cookie));
    EXPECT_FALSE(ParseSetCookie("justtext", cookie));
}

// Sizes are hexadecimal: "A" announces 10 bytes and "0000B" 11. Extensions after ';' and trailer
// lines are read past and do not reach the content.
TEST(HttpClientBody, ChunkedFramingIsTakenExactly) {
    const std::string tail = "HTTP/1.1 200 OK";  // the next response on the connection
    struct Case {
        const char* name;
        std::string stream;
        DecodeStatus status;
        std::string content;
    };
    // Size 100001 is 1048577 in decimal, one byte over the default cap of 1 << 20, and is refused
    // from the size line alone. In the last case "abc" has already been delivered when a 'd' turns
    // up where the line end belongs.
    const Case cases[] = {
        {"plain", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", DecodeStatus::Done, "hello world"},
        {"extensions and trailers", "5;a=b;c\r\nhello\r\nA ; x\r\n0123456789\r\n0;last\r\nT: 1\r\nU: 2\r\n\r\n",
         DecodeStatus::Done, "hello0123456789"},
        {"bare line feeds", "3\nabc\n0\n\n", DecodeStatus::Done, "abc"},
        {"upper-case hex", "0000B\r\nhello world\r\n0\r\n\r\n", DecodeStatus::Done, "hello world"},
        {"not hex", "zz\r\nhello\r\n0\r\n\r\n", DecodeStatus::BadFraming, ""},
        {"empty size line", "\r\nhello\r\n", DecodeStatus::BadFraming, ""},
        {"negative", "-5\r\nhello\r\n", DecodeStatus::BadFraming, ""},
        {"junk after size", "5x\r\nhello\r\n", DecodeStatus::BadFraming, ""},
        {"overflowing", "10000000000000000000\r\n", DecodeStatus::TooLarge, ""},
        {"over the cap", "100001\r\n", DecodeStatus::TooLarge, ""},
        {"data longer than its size", "3\r\nabcd\r\n0\r\n\r\n", DecodeStatus::BadFraming, "abc"},
    };
    for (const Case& c : cases) {
        // Whole, byte by byte and in threes, so that size lines, line ends and data are also split
        // across calls; the outcome must not depend on the cuts.
        for (size_t step : {size_t{0}, size_t{1}, size_t{3}}) {
            Decoded got = Decode(BodyFraming::Chunked, -1, HttpContentEncoding::None, c.stream + tail, step);
            EXPECT_EQ(got.status, c.status) << c.name << " step " << step;
            EXPECT_EQ(got.content, c.content) << c.name << " step " << step;
            if (c.status == DecodeStatus::Done) {
                // The count stops exactly at the end of the body, so the tail is left for the next
                // response to be read from.
                EXPECT_EQ(got.used, c.stream.size()) << c.name << " step " << step;
            }
        }
    }
}

TEST(HttpClientBody, LengthAndCloseDelimitedBodies) {
    Decoded exact = Decode(BodyFraming::Length, 5, HttpContentEncoding::None, "helloSTRAY");
    EXPECT_EQ(exact.status, DecodeStatus::Done);
    EXPECT_EQ(exact.content, "hello");
    EXPECT_EQ(exact.used, 5u);  // the rest is surplus the caller must not keep

    // Five of ten promised bytes came before the close, so the body is broken, not merely short.
    Decoded cut = Decode(BodyFraming::Length, 10, HttpContentEncoding::None, "hello", 2, true);
    EXPECT_EQ(cut.status, DecodeStatus::BadFraming);
    // The chunk itself is complete, but without the closing zero-size chunk the body has no proven
    // end.
    Decoded chunkCut = Decode(BodyFraming::Chunked, -1, HttpContentEncoding::None, "5\r\nhello\r\n", 0, true);
    EXPECT_EQ(chunkCut.status, DecodeStatus::BadFraming);

    Decoded untilClose = Decode(BodyFraming::UntilClose, -1, HttpContentEncoding::None, "all of it", 4, true);
    EXPECT_EQ(untilClose.status, DecodeStatus::Done);
    EXPECT_EQ(untilClose.content, "all of it");

    // Refused on the declared length alone, before any byte is fed.
    EXPECT_EQ(Decode(BodyFraming::Length, 2000, HttpContentEncoding::None, "", 0, false, 1000).status,
              DecodeStatus::TooLarge);
    // No length is declared here, so the cap can only be noticed while data arrives: 900 bytes
    // pass and the fourth piece takes the total to 1001.
    EXPECT_EQ(
        Decode(BodyFraming::UntilClose, -1, HttpContentEncoding::None, std::string(1001, 'x'), 300, true, 1000).status,
        DecodeStatus::TooLarge);
}

// A digest fed while the body arrives sees exactly the content, whatever the
// framing, encoding and piece sizes.
TEST(HttpClientBody, ObserverSeesExactlyTheDecodedContent) {
    std::string data = Pattern(70000);
    std::string gz = Compress(data, 15 + 16);
    std::string chunked;
    for (size_t at = 0; at < data.size(); at += 5000) {
        char size[16];
        snprintf(size, sizeof size, "%zx\r\n", std::min<size_t>(5000, data.size() - at));
        chunked += size + data.substr(at, 5000) + "\r\n";
    }
    chunked += "0\r\n\r\n";
    for (size_t step : {size_t{0}, size_t{1}, size_t{777}}) {
        const Decoded cases[] = {
            Decode(BodyFraming::Length, static_cast<int64_t>(data.size()), HttpContentEncoding::None, data, step),
            Decode(BodyFraming::Chunked, -1, HttpContentEncoding::None, chunked, step),
            Decode(BodyFraming::Length, static_cast<int64_t>(gz.size()), HttpContentEncoding::Gzip, gz, step),
            Decode(BodyFraming::UntilClose, -1, HttpContentEncoding::None, data, step, true),
        };
        for (const Decoded& decoded : cases) {
            EXPECT_EQ(decoded.status, DecodeStatus::Done) << step;
            EXPECT_EQ(decoded.starts, 1) << step;
            // Compared inside EXPECT_TRUE so that a failure does not print 70,000 binary bytes.
            EXPECT_TRUE(decoded.seen == decoded.content && decoded.content == data) << step;
        }
    }
    // Bytes past the limit are never shown.
    Decoded over = Decode(BodyFraming::UntilClose, -1, HttpContentEncoding::None, std::string(1001, 'x'), 300, true, 1000);
    EXPECT_EQ(over.status, DecodeStatus::TooLarge);
    // However much was accepted before the limit, the observer and the buffer must agree on it; a
    // digest would otherwise cover bytes that were not kept.
    EXPECT_EQ(over.seen, over.content);
}

// Gzip and deflate bodies must inflate to the same data for any piece size. The deflate case uses
// the zlib wrapper.
TEST(HttpClientBody, CompressedBodiesInflateOrFail) {
    std::string data = Pattern(100000);
    std::string gz = Compress(data, 15 + 16);
    std::string zl = Compress(data, 15);
    for (size_t step : {size_t{0}, size_t{1}, size_t{4096}}) {
        Decoded gzip =
            Decode(BodyFraming::Length, static_cast<int64_t>(gz.size()), HttpContentEncoding::Gzip, gz, step);
        EXPECT_EQ(gzip.status, DecodeStatus::Done) << step;
        EXPECT_TRUE(gzip.content == data) << step;
        Decoded deflate = Decode(BodyFraming::UntilClose, -1, HttpContentEncoding::Deflate, zl, step, true);
        EXPECT_EQ(deflate.status, DecodeStatus::Done) << step;
        EXPECT_TRUE(deflate.content == data) << step;
    }
    std::string chunkedGz;
    // Chunks of 700 bytes fed in pieces of 999 make the chunk borders fall inside pieces, so the
    // inflater has to carry its state from one chunk to the next.
    for (size_t at = 0; at < gz.size(); at += 700) {
        std::string piece = gz.substr(at, 700);
        char size[16];
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunkedGz += size + piece + "\r\n";
    }
    chunkedGz += "0\r\n\r\n";
    Decoded both = Decode(BodyFraming::Chunked, -1, HttpContentEncoding::Gzip, chunkedGz, 999);
    EXPECT_EQ(both.status, DecodeStatus::Done);
    EXPECT_TRUE(both.content == data);

    // Removes the 8-byte gzip trailer and the last 2 bytes before it. The declared length matches
    // the shortened data, so the framing is satisfied and only the unfinished stream can cause the
    // failure.
    std::string truncated = gz.substr(0, gz.size() - 10);
    EXPECT_EQ(Decode(BodyFraming::Length, static_cast<int64_t>(truncated.size()), HttpContentEncoding::Gzip, truncated)
                  .status,
              DecodeStatus::BadEncoding);
    EXPECT_EQ(Decode(BodyFraming::UntilClose, -1, HttpContentEncoding::Gzip, truncated, 0, true).status,
              DecodeStatus::BadEncoding);
    std::string corrupt = gz;
    // Starts beyond the 10-byte gzip header, so the stream is still recognised as gzip and the
    // damage has to be found while inflating or by the checksum.
    for (size_t i = 20; i < 60; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    EXPECT_EQ(
        Decode(BodyFraming::Length, static_cast<int64_t>(corrupt.size()), HttpContentEncoding::Gzip, corrupt).status,
        DecodeStatus::BadEncoding);
    // Bytes after the end of the gzip stream but within the declared length make the body invalid;
    // they are not silently dropped.
    std::string trailing = gz + "junk";
    EXPECT_EQ(
        Decode(BodyFraming::Length, static_cast<int64_t>(trailing.size()), HttpContentEncoding::Gzip, trailing).status,
        DecodeStatus::BadEncoding);
    // The cap applies to what the stream inflates to.
    EXPECT_EQ(
        Decode(BodyFraming::Length, static_cast<int64_t>(gz.size()), HttpContentEncoding::Gzip, gz, 0, false, 50000)
            .status,
        DecodeStatus::TooLarge);
}

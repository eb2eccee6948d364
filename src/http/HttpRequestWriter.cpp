/*
 * Puts together the text of one request in memory, ready to be sent as it is. BuildRequest first
 * has BuildRequestUrl make the target and then appends the header lines in a fixed order, with the
 * form body last. Sizes are tested after the text is built, so out can hold an oversized text
 * after a false result; when the target is what fails, BuildRequest leaves out untouched.
 */
#include "http/HttpRequestWriter.h"

#include <cinttypes>
#include <cstdio>

#include "http/UrlEncode.h"

namespace {

constexpr const char kUserAgent[] =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.24) Gecko/20111103 Firefox/3.6.24";

bool HasKey(const RequestSetting::Pair& pair) { return pair.key != nullptr && pair.key[0] != 0; }

// "k=v<sep>k=v..." over the pairs up to the first empty key; blanks as "+".
void AppendPairs(std::string& out, const RequestSetting::Pair* pairs, char separator) {
    // The index is tested before the key, so a full array without an empty key is not read past
    // its end. The pairs a=1 and b="x y" with '&' give "a=1&b=x+y".
    for (int i = 0; i < RequestSetting::kMaxPairs && HasKey(pairs[i]); ++i) {
        if (i > 0) out.push_back(separator);
        AppendUrlEncoded(out, pairs[i].key, true);
        out.push_back('=');
        AppendUrlEncoded(out, pairs[i].value, true);
    }
}

void AppendLine(std::string& out, const char* name, const std::string& value) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
}

}  // namespace

bool BuildRequestUrl(const HttpUrl& url, const RequestSetting& setting, const std::string* rawQuery, std::string& out) {
    out = url.base_path;
    if (!out.empty()) out.push_back('/');
    const char* path = setting.path != nullptr ? setting.path : "";
    // One slash is dropped because the base has already added its own: base "api" and path "/list"
    // give "api/list". With an empty path the result "api/" loses its slash again below.
    if (*path == '/') ++path;
    AppendUrlEncoded(out, path, false);
    if (!out.empty() && out.back() == '/') out.pop_back();
    // A rawQuery that is empty but not null still shuts out the setting's pairs, so a redirect to
    // a URL without a query is followed without one.
    if (rawQuery != nullptr) {
        if (!rawQuery->empty()) out += "?" + *rawQuery;
    } else if (HasKey(setting.query_pairs[0])) {
        out.push_back('?');
        AppendPairs(out, setting.query_pairs, '&');
    }
    return out.size() <= kMaxRequestUrl;
}

bool BuildRequest(const HttpUrl& url, const RequestSetting& setting, const std::string* rawQuery, std::string& out) {
    std::string target;
    if (!BuildRequestUrl(url, setting, rawQuery, target)) return false;
    bool post = setting.method == 1;
    out.clear();
    out += post ? "POST /" : "GET /";
    out += target;
    out += " HTTP/1.1\r\n";
    std::string host = url.HostField();
    AppendLine(out, "Host", host);
    AppendLine(out, "User-Agent", kUserAgent);
    AppendLine(out, "Accept", "*/*");
    AppendLine(out, "Accept-Encoding", "gzip, deflate");
    AppendLine(out, "Pragma", "no-cache");
    AppendLine(out, "Cache-Control", "no-cache");
    AppendLine(out, "Referer", host);
    AppendLine(out, "Connection", "Keep-Alive");
    AppendLine(out, "Keep-Alive", "300");
    char line[96];
    // An end of 0 counts as open: 0 and 99 give "bytes=0-99", 100 and 0 give "bytes=100-", and two
    // zeros give no Range line.
    if (setting.range_end != 0) {
        snprintf(line, sizeof line, "Range:bytes=%" PRId64 "-%" PRId64 "\r\n", setting.range_start, setting.range_end);
        out += line;
    } else if (setting.range_start != 0) {
        snprintf(line, sizeof line, "Range:bytes=%" PRId64 "-\r\n", setting.range_start);
        out += line;
    }
    if (HasKey(setting.cookie_pairs[0])) {
        out += "Cookie: ";
        AppendPairs(out, setting.cookie_pairs, ';');
        out += "\r\n";
    }
    if (post) {
        // The body is built apart because its length has to stand in the header before it:
        // "a=1&b=2" gives Content-Length 7.
        std::string body;
        AppendPairs(body, setting.form_pairs, '&');
        snprintf(line, sizeof line, "Content-Length: %zu\r\n", body.size());
        out += line;
        out += "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
        out += body;
    } else {
        out += "\r\n";
    }
    return out.size() <= kMaxRequestBytes;
}

/*
 * Fills HttpRequestInfo records for the update flow without sending them. Each builder composes
 * its URL and goes through Prepare, which resets the record and sets the common fields; query
 * pairs are added after that. The && chains stop at the first field that does not fit, so a record
 * is complete only when the builder returned true.
 */
#include "update/UpdateRequests.h"

namespace UpdateRequests {
namespace {

// Fills the URL, the file name (the URL's last path component) and the fixed fields.
bool Prepare(const std::string& url, HttpRequestInfo& out) {
    // Reset comes before the empty check, so a failed call leaves no fields of an earlier request
    // behind.
    ResetHttpRequestInfo(out);
    if (url.empty()) return false;
    // "host/a/list.php" gives "list.php"; a URL without a slash is used whole.
    const size_t slash = url.rfind('/');
    const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    out.timeout_ms = kTimeoutMs;
    out.priority = kPriority;
    return SetHttpRequestUrl(out, url.c_str()) && SetHttpRequestFileName(out, name.c_str());
}

// Drops one slash at most: "a//" becomes "a/".
std::string DropOneTrailingSlash(const std::string& text) {
    if (!text.empty() && text.back() == '/') return text.substr(0, text.size() - 1);
    return text;
}

}  // namespace

bool ConfigRequest(const std::string& configUrl, const ConfigQuery& query, HttpRequestInfo& out) {
    // Returns before url.back(), which is undefined on an empty string, and still resets out
    // through Prepare.
    if (configUrl.empty()) return Prepare("", out);
    std::string url = configUrl;
    if (url.back() != '/') url += '/';
    url += "mobile_config.php";
    return Prepare(url, out) && AddHttpRequestPair(out, "ditch_name", query.ditch_name.c_str()) &&
           AddHttpRequestPair(out, "sdk_version", query.sdk_version.c_str()) &&
           AddHttpRequestPair(out, "client_type", std::to_string(query.client_type).c_str()) &&
           AddHttpRequestPair(out, "channel_id", query.channel_id.c_str()) &&
           AddHttpRequestPair(out, "platform_appid", query.platform_appid.c_str());
}

bool VersionListRequest(const std::string& diffCgi, const std::string& versionListPath, HttpRequestInfo& out) {
    if (diffCgi.empty()) return Prepare("", out);
    return Prepare(DropOneTrailingSlash(diffCgi) + versionListPath, out);
}

bool DiffNameRequest(const std::string& updateCgiUrl, int remote, int local, HttpRequestInfo& out) {
    // Remote version 12 and local version 9 give "12_9"; the order matters to the receiver.
    const std::string value = std::to_string(remote) + "_" + std::to_string(local);
    return Prepare(updateCgiUrl, out) && AddHttpRequestPair(out, "file_diff", value.c_str());
}

bool DiffListRequest(const std::string& diffCgi, const std::string& name, HttpRequestInfo& out) {
    // Without the name check, an empty name would produce a request for the bare directory.
    if (diffCgi.empty() || name.empty()) return Prepare("", out);
    return Prepare(diffCgi + "/version/remote/" + name, out);
}

std::string Describe(const HttpRequestInfo& info) {
    std::string text = info.url;
    // The second bound keeps the loop inside the arrays whatever pair_count says. Keys and values
    // are joined as they are, without URL escaping.
    for (int i = 0; i < info.pair_count && i < HttpRequestInfo::kMaxPairs; ++i) {
        text += i == 0 ? '?' : '&';
        text += info.keys[i];
        text += '=';
        text += info.values[i];
    }
    return text;
}

}  // namespace UpdateRequests

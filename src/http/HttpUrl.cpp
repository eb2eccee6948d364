/*
 * Splits a base URL into encoded host, port and base path, and turns a redirect's Location into an
 * absolute URL. ParseHttpUrl sets valid as its last step, so leaving early hands back an invalid
 * result. ResolveLocation builds on the parsed host and port and on the path of the request that
 * was answered.
 */
#include "http/HttpUrl.h"

#include <strings.h>

#include <cstdlib>
#include <string_view>

#include "http/UrlEncode.h"

namespace {

constexpr const char kScheme[] = "http://";
constexpr size_t kSchemeLen = sizeof kScheme - 1;

bool HasScheme(const std::string& text) {
    return text.size() >= kSchemeLen && strncasecmp(text.c_str(), kScheme, kSchemeLen) == 0;
}

bool ValidPort(const std::string& port) {
    // Five digits at most keep strtol far from overflow; "65536" passes this test and is refused
    // by the range below.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    long value = strtol(port.c_str(), nullptr, 10);
    return value >= 1 && value <= 65535;
}

}  // namespace

std::string HttpUrl::HostField() const { return port == "80" ? host : host + ":" + port; }

int HttpUrl::PortNumber() const { return static_cast<int>(strtol(port.c_str(), nullptr, 10)); }

HttpUrl ParseHttpUrl(const char* url) {
    HttpUrl parsed;
    std::string text = url != nullptr ? url : "";
    if (HasScheme(text)) {
        text.erase(0, kSchemeLen);
    } else if (text.find("://") != std::string::npos) {
        return parsed;  // https and the like: this client speaks plain HTTP only
    }
    std::string authority = text;
    std::string path;
    size_t slash = text.find('/');
    if (slash != std::string::npos) {
        authority = text.substr(0, slash);
        path = text.substr(slash + 1);
        // One slash is dropped, so "a/b/" is kept as "a/b" and "a//" as "a/".
        if (!path.empty() && path.back() == '/') path.pop_back();
    }
    std::string host = authority;
    size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        host = authority.substr(0, colon);
        // "host:" leaves an empty port, which ValidPort refuses; without a colon the default "80"
        // stays.
        parsed.port = authority.substr(colon + 1);
    }
    AppendUrlEncoded(parsed.host, host.c_str(), false);
    AppendUrlEncoded(parsed.base_path, path.c_str(), false);
    parsed.valid = !parsed.host.empty() && ValidPort(parsed.port);
    return parsed;
}

std::string ResolveLocation(const HttpUrl& current, const std::string& requestPath, const std::string& location) {
    // Without a "#" find gives npos, and substr then takes the whole text.
    std::string target = location.substr(0, location.find('#'));
    if (HasScheme(target)) return target;
    if (target.compare(0, 2, "//") == 0) return target.insert(0, "http:");
    std::string resolved = kScheme;
    resolved.append(current.host).append(":").append(current.port);
    if (target.empty() || target[0] != '/') {
        // Relative to the directory of the request's path (which starts with "/").
        size_t slash = requestPath.rfind('/');
        // The last "/" is kept: "c" from "/a/b" resolves to "/a/c".
        resolved.append(slash == std::string::npos ? std::string_view("/")
                                                   : std::string_view(requestPath).substr(0, slash + 1));
    }
    return resolved.append(target);
}

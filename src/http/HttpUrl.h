#pragma once
// The pieces of a base URL "http://host[:port][/base/path]" as the requester
// keeps them: host and base path URL-encoded, the base path without a trailing "/".
#include <string>

struct HttpUrl {
    std::string host;
    std::string port = "80";
    std::string base_path;
    bool valid = false;  // a host and a port of 1..65535, no other scheme than http

    // Host as the Host header carries it: "host", or "host:port" when the port is not 80.
    std::string HostField() const;
    int PortNumber() const;
};

// Splits url ("http://" optional) into host, port and base path.
HttpUrl ParseHttpUrl(const char* url);

// The absolute URL a Location names, taken relative to the request that got it:
// "http://..." as it is, "//host/..." with the scheme, "/path" on the same host and
// port, any other text beside the last "/" of requestPath. A "#fragment" is dropped.
std::string ResolveLocation(const HttpUrl& current, const std::string& requestPath, const std::string& location);

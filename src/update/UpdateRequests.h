#pragma once
// The plain HTTP requests of the update flow, as the resource service takes
// them: the endpoint in the URL field, its last path component as the file
// name, the query as pairs, a time-out field of 30,000 ms. Each builder returns
// false when the endpoint is empty or a field does not fit.
#include <string>

#include "resource/HttpRequestInfo.h"

namespace UpdateRequests {

constexpr int kTimeoutMs = 30000;
constexpr int kPriority = 255;

struct ConfigQuery {
    std::string ditch_name;
    std::string sdk_version;
    int client_type = 3;
    std::string channel_id;
    std::string platform_appid;
};

// configUrl ("/" added when missing) + "mobile_config.php" with the five pairs.
bool ConfigRequest(const std::string& configUrl, const ConfigQuery& query, HttpRequestInfo& out);
// diffCgi with one trailing "/" dropped + versionListPath.
bool VersionListRequest(const std::string& diffCgi, const std::string& versionListPath, HttpRequestInfo& out);
// updateCgiUrl with "file_diff" = "<remote>_<local>".
bool DiffNameRequest(const std::string& updateCgiUrl, int remote, int local, HttpRequestInfo& out);
// diffCgi + "/version/remote/" + name.
bool DiffListRequest(const std::string& diffCgi, const std::string& name, HttpRequestInfo& out);

// The URL field with its pairs as a query ("url?k=v&k=v"), for log lines and tests.
std::string Describe(const HttpRequestInfo& info);

}  // namespace UpdateRequests

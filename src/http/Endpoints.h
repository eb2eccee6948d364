#pragma once
// The operator's HTTP endpoints the client calls. No address is built in: every
// field starts empty and is filled from configuration; an address built from an
// empty field is empty, and the HTTP clients do not send to an empty address.
#include <string>

struct BackendEndpoints {
    // PlatformTable.common.config_url; the configuration script is configUrl + "mobile_config.php".
    std::string configUrl;
    // MobileTable.diff_cgi: base of the version lists and difference lists.
    std::string diffCgi;
    // MobileTable.update_cgi_url: answers the name of the difference list.
    std::string updateCgiUrl;
    // MobileTable.res_root: base of every resource download.
    std::string resRoot;
    // MobileTable.plat_url and PlatformTable.common.ticket_url_root: the game token.
    std::string platUrl;
    std::string ticketUrlRoot;
    // PlatformTable.common.plat_url_device_static, read at launch: launch and login-screen reports.
    std::string deviceReportUrl;
    // PlatformTable.common.plat_url_device_static of the script configuration: step reports.
    std::string statisticsUrl;
    // MobileTable.error_url (also held in LogConfig::g_error_http_url): error reports.
    std::string errorUrl;
    // MobileTable.upLoad_clientLog_rul: log upload.
    std::string logUploadUrl;
    // The ad-attribution host for the first-open report.
    std::string attributionHost;
};

// base and path with exactly one '/' between them; an empty base gives an empty
// address, an empty path the base unchanged.
std::string JoinUrl(const std::string& base, const std::string& path);
// address + "?key=value", or "&key=value" when address already has a query.
std::string AppendQuery(const std::string& address, const std::string& key, const std::string& value);

// configUrl + "mobile_config.php".
std::string ConfigurationAddress(const BackendEndpoints& endpoints);
// diffCgi + the version-list path (or a difference-list name).
std::string VersionListAddress(const BackendEndpoints& endpoints, const std::string& path);
// updateCgiUrl as it is.
std::string DifferenceNameAddress(const BackendEndpoints& endpoints);
// resRoot + virtual path, query "v1" = version (the version or the current time).
std::string ResourceAddress(const BackendEndpoints& endpoints, const std::string& virtualPath,
                            const std::string& version);
// platUrl + "/" + ticketUrlRoot + "/" + channel + ".php".
std::string GameTokenAddress(const BackendEndpoints& endpoints, const std::string& channel);
// attributionHost + "/gameapi/ads_callback.php".
std::string AttributionAddress(const BackendEndpoints& endpoints);

// The process-wide endpoints, copied under a lock so worker threads may read them.
BackendEndpoints GetBackendEndpoints();
void SetBackendEndpoints(const BackendEndpoints& endpoints);

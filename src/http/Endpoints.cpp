/*
 * Builds request addresses from configured bases and keeps one shared set of those bases. A caller
 * takes a copy with GetBackendEndpoints and passes it to the address functions, which touch no
 * shared state and take no lock. JoinUrl and AppendQuery hand an empty address on, so a missing
 * base still shows as an empty result after nested calls.
 */
#include "http/Endpoints.h"

#include <mutex>

namespace {

// Allocated once and never deleted, like the endpoints below, so a thread still running at exit
// finds both alive.
std::mutex& EndpointsMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

BackendEndpoints& SharedEndpoints() {
    static BackendEndpoints* endpoints = new BackendEndpoints;
    return *endpoints;
}

}  // namespace

std::string JoinUrl(const std::string& base, const std::string& path) {
    if (base.empty()) return std::string();
    if (path.empty()) return base;
    size_t baseEnd = base.find_last_not_of('/');
    size_t pathStart = path.find_first_not_of('/');
    // Slashes at the seam go from both sides: "a//" and "/b" give "a/b". A base of slashes alone
    // leaves just the one added next.
    std::string joined = baseEnd == std::string::npos ? std::string() : base.substr(0, baseEnd + 1);
    joined += '/';
    if (pathStart != std::string::npos) joined += path.substr(pathStart);
    return joined;
}

std::string AppendQuery(const std::string& address, const std::string& key, const std::string& value) {
    if (address.empty()) return std::string();
    // Key and value go in as they are, so reserved characters must be escaped by the caller.
    return address + (address.find('?') == std::string::npos ? "?" : "&") + key + "=" + value;
}

std::string ConfigurationAddress(const BackendEndpoints& endpoints) {
    return JoinUrl(endpoints.configUrl, "mobile_config.php");
}

std::string VersionListAddress(const BackendEndpoints& endpoints, const std::string& path) {
    return JoinUrl(endpoints.diffCgi, path);
}

std::string DifferenceNameAddress(const BackendEndpoints& endpoints) { return endpoints.updateCgiUrl; }

std::string ResourceAddress(const BackendEndpoints& endpoints, const std::string& virtualPath,
                            const std::string& version) {
    return AppendQuery(JoinUrl(endpoints.resRoot, virtualPath), "v1", version);
}

std::string GameTokenAddress(const BackendEndpoints& endpoints, const std::string& channel) {
    // An empty channel would otherwise ask for ".php"; an empty ticketUrlRoot is allowed and only
    // drops that path part.
    if (endpoints.platUrl.empty() || channel.empty()) return std::string();
    return JoinUrl(JoinUrl(endpoints.platUrl, endpoints.ticketUrlRoot), channel + ".php");
}

std::string AttributionAddress(const BackendEndpoints& endpoints) {
    return JoinUrl(endpoints.attributionHost, "/gameapi/ads_callback.php");
}

BackendEndpoints GetBackendEndpoints() {
    std::lock_guard<std::mutex> lock(EndpointsMutex());
    return SharedEndpoints();
}

void SetBackendEndpoints(const BackendEndpoints& endpoints) {
    std::lock_guard<std::mutex> lock(EndpointsMutex());
    SharedEndpoints() = endpoints;
}

#pragma once
// The application's fire-and-forget HTTP reports, sent through the engine's
// asynchronous HTTP client; no answer is read.
#include <map>
#include <string>

namespace AppReports {

// GET to the device report address: channel, device id and model, "ac" = "init_loading",
// "system_type" = the target platform code.
void SendLaunchReport();
// POST to the error-collection address: "error_msg" with device figures.
void SendMemoryWarningReport();

// The signed fields of the first-open attribution report for channel and appKey.
std::map<std::string, std::string> FirstOpenFields(const std::string& channel, const std::string& appKey);
// GET to the attribution address; not sent while appKey is empty.
void SendFirstOpenReport(const std::string& channel, const std::string& appKey);

}  // namespace AppReports

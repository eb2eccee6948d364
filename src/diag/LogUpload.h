#pragma once
// Uploads a log file to the operator's log-collection endpoint, fire-and-forget,
// through the engine's asynchronous HTTP client.
#include <functional>
#include <string>

namespace eng {
class HttpRequest;
}

// The device values sent with an upload; the device layer supplies them.
struct LogUploadInfo {
    std::string appVersion = "1.0.0.0";
    std::string deviceId;
    std::string deviceModel;
    // The first connection type the device reports; anything but "2g", "3g",
    // "4g" or "wifi" is sent as "default".
    std::string netType;
    std::string channelName;
};

class CollectClientAndDumpFile {
public:
    static constexpr const char* kDefaultAppName = "K7Client";

    // Sends one multipart POST to url with the device fields, message as
    // "problemMsg" and file as "clientLog". No answer is read. GL thread only.
    static void collectLogFile(const char* url, const char* file, const char* message);
    // Crash dumps are not collected.
    static void collectDumpFile(const char* path) {}

    // The product name sent as "appName" (kDefaultAppName until set).
    static void SetAppName(const std::string& name);
    static std::string GetAppName();
    // Where the device values come from; without one the defaults of LogUploadInfo are sent.
    static void SetInfoProvider(std::function<LogUploadInfo()> provider);
    // Replaces the sending of the finished request (tests); null restores the HTTP client.
    static void SetSender(std::function<void(eng::HttpRequest*)> sender);

    // "2g", "3g", "4g", "wifi" as they are, anything else "default".
    static const char* NetTypeName(const std::string& connectionType);
};

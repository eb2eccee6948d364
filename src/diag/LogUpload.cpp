/*
 * Builds one POST request from process-wide settings, the device values and the caller's message
 * and file, then hands it to the HTTP client or a substitute sender. The settings share one mutex,
 * and each upload works on copies taken under it.
 */
#include "diag/LogUpload.h"

#include <mutex>

#include "eng/HttpClient.h"

namespace {

struct UploadSettings {
    std::mutex mutex;
    std::string appName = CollectClientAndDumpFile::kDefaultAppName;
    std::function<LogUploadInfo()> provider;
    std::function<void(eng::HttpRequest*)> sender;
};

UploadSettings& Settings() {
    // Allocated once and not deleted, so the settings stay usable while other statics are being
    // destroyed.
    static UploadSettings* settings = new UploadSettings;
    return *settings;
}

}  // namespace

void CollectClientAndDumpFile::SetAppName(const std::string& name) {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().appName = name;
}

std::string CollectClientAndDumpFile::GetAppName() {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    return Settings().appName;
}

void CollectClientAndDumpFile::SetInfoProvider(std::function<LogUploadInfo()> provider) {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().provider = std::move(provider);
}

void CollectClientAndDumpFile::SetSender(std::function<void(eng::HttpRequest*)> sender) {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().sender = std::move(sender);
}

const char* CollectClientAndDumpFile::NetTypeName(const std::string& connectionType) {
    for (const char* known : {"2g", "3g", "4g", "wifi"}) {
        // The match is exact, so "WIFI" becomes "default". The result is a string literal, which
        // callers may keep without owning.
        if (connectionType == known) return known;
    }
    return "default";
}

void CollectClientAndDumpFile::collectLogFile(const char* url, const char* file, const char* message) {
    std::string appName;
    std::function<LogUploadInfo()> provider;
    std::function<void(eng::HttpRequest*)> sender;
    {
        // Copied so that provider and sender run with the mutex free; either may then call the
        // setters without deadlocking.
        std::lock_guard<std::mutex> lock(Settings().mutex);
        appName = Settings().appName;
        provider = Settings().provider;
        sender = Settings().sender;
    }
    LogUploadInfo info = provider ? provider() : LogUploadInfo{};

    eng::HttpRequest* request = eng::HttpRequest::create();
    request->url = url ? url : "";
    request->method = eng::HttpRequest::Method::Post;
    request->fields = {
        {"appName", appName},
        {"appVersion", info.appVersion},
        {"client_uid", info.deviceId},
        {"deviceInfo", info.deviceModel},
        {"problemMsg", message ? message : ""},
        {"ditch_name", info.channelName},
        {"netType", NetTypeName(info.netType)},
        {"game", "K7"},
        {"fileType", "log"},
    };
    // The file argument is passed on as given, with null turned into an empty string; nothing here
    // opens it.
    request->files = {{"clientLog", file ? file : ""}};
    if (sender) {
        sender(request);
    } else {
        eng::HttpClient::getInstance()->send(request);
    }
}

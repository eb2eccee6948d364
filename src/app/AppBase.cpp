/*
 * Gets the application's directories from the shell once, at construction, and forwards export
 * requests to it, so the paths stay fixed for the object's lifetime.
 */
#include "app/AppBase.h"

#include <filesystem>
#include <system_error>

#include "device/ShellCall.h"
#include "eng/Services.h"

AppBase::AppBase()
    : resourceRoot_(shell::CallString(shell::kEngineHelper, "getSdcardRootPath")),
      cachePath_(shell::CallString(shell::kEngineHelper, "getSdcardCachePath")) {
    // The error code overloads keep a file system failure from throwing out of the constructor; a
    // directory that cannot be created is passed over silently.
    std::error_code ec;
    if (!cachePath_.empty() && !std::filesystem::is_directory(cachePath_, ec)) {
        std::filesystem::create_directories(cachePath_, ec);
    }
}

bool AppBase::exportResourceFile(const char* path, bool overwrite) {
    // A null path becomes an empty string, since std::string cannot be built from null.
    return shell::CallBool(shell::kEngineHelper, "exportResourceFile", "(Ljava/lang/String;Z)Z",
                           {std::string(path ? path : ""), overwrite});
}

bool AppBase::exportResourceDirectory(const char* path, bool overwrite) {
    return shell::CallBool(shell::kEngineHelper, "exportResourceDirectory", "(Ljava/lang/String;Z)Z",
                           {std::string(path ? path : ""), overwrite});
}

void AppBase::SendCrashReport(const char* text) {
    eng::MessageBox(text ? text : "", "");
}

/*
 * Builds a table of handlers on the bridge, one per class, method and signature, that answer in
 * place of the Java side. Settings are copied into the handlers at install time, so changing
 * ShellSettings afterwards has no effect. The memory queries instead read /proc at the moment of
 * the call, and the two exports take their text and flag from the call's arguments through
 * StringArg and BoolArg.
 */
#include "HostShell.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "AssetExport.h"

namespace {

using Args = std::vector<eng::ShellValue>;

// An index past the end, a null string or a value of another type gives empty text, so the
// handlers need no check of their own.
std::string StringArg(const Args& args, size_t index) {
    if (index < args.size()) {
        if (auto* text = std::get_if<std::string>(&args[index])) return *text;
    }
    return {};
}

// A flag may be held as a bool or as a 32- or 64-bit integer, where non-zero means true; a missing
// argument or another type gives false.
bool BoolArg(const Args& args, size_t index) {
    if (index >= args.size()) return false;
    const eng::ShellValue& value = args[index];
    if (auto* b = std::get_if<bool>(&value)) return *b;
    if (auto* i = std::get_if<int32_t>(&value)) return *i != 0;
    if (auto* l = std::get_if<int64_t>(&value)) return *l != 0;
    return false;
}

// The "<key>: <n> kB" field of a /proc file, in bytes; 0 when absent.
int64_t ProcKilobytes(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The colon is part of the prefix, so a longer key that starts the same does not match.
        // With key VmRSS, "VmRSS: 1234 kB" leaves " 1234 kB", of which 1234 is read and 1263616
        // returned.
        if (line.rfind(key + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(key.size() + 1));
        int64_t kilobytes = 0;
        fields >> kilobytes;
        return kilobytes * 1024;
    }
    return 0;
}

}  // namespace

void InstallDefaultShell(eng::HostShellBridge* bridge, const ShellSettings& settings) {
    using eng::HostShellBridge;
    const std::string kString = "()Ljava/lang/String;";
    auto answer = [bridge](const std::string& cls, const std::string& method, const std::string& sig,
                           HostShellBridge::Handler handler) {
        bridge->Set(HostShellBridge::Key(cls, method, sig), std::move(handler));
    };
    auto constant = [&](const std::string& method, const std::string& sig, eng::ShellValue value) {
        answer("EngineHelper", method, sig, [value](const Args&) { return value; });
    };

    constant("getSdcardRootPath", kString, settings.root);
    constant("getSdcardCachePath", kString, settings.cache);

    // Copies, because the handlers run after this function returns, when settings may be gone.
    std::string assets = settings.assets, root = settings.root;
    answer("EngineHelper", "exportResourceFile", "(Ljava/lang/String;Z)Z", [assets, root](const Args& args) {
        return eng::ShellValue(ExportAssetFile(assets, root, StringArg(args, 0), BoolArg(args, 1)));
    });
    answer("EngineHelper", "exportResourceDirectory", "(Ljava/lang/String;Z)Z",
           [assets, root](const Args& args) {
               return eng::ShellValue(ExportAssetDirectory(assets, root, StringArg(args, 0), BoolArg(args, 1)));
           });

    // The F in the signature promises a float, so the int and double settings are cast to make the
    // variant hold one.
    constant("getScreenWidth", "()F", static_cast<float>(settings.screenWidth));
    constant("getScreenHeight", "()F", static_cast<float>(settings.screenHeight));
    constant("getScreenInches", "()F", static_cast<float>(settings.inches));
    constant("getDPI", "()F", static_cast<float>(settings.dpi));

    constant("getDeviceId", kString, std::string("host-device"));
    constant("getDeviceModelWithManu", kString, std::string("Host Linux"));
    constant("getMacAddress", kString, std::string("00:00:00:00:00:00"));
    constant("getAndroidVersion", kString, std::string("host"));
    answer("EngineHelper", "getNativeHeapAllocateSize", "()J",
           [](const Args&) { return eng::ShellValue(ProcKilobytes("/proc/self/status", "VmRSS")); });
    answer("EngineHelper", "getVailMemory", "()J",
           [](const Args&) { return eng::ShellValue(ProcKilobytes("/proc/meminfo", "MemAvailable")); });
    constant("isInternetConnected", "()Z", true);
    constant("isWifiConnected", "()Z", settings.wifi);

    // The SDK helper's calls have no effect here; the bridge's call log records them.
    auto nothing = [](const Args&) { return eng::ShellValue(eng::NullString{}); };
    answer("PlatformHelper", "playAnimation", "()V", nothing);
    answer("PlatformHelper", "logout", "(Ljava/lang/String;)V", nothing);
    answer("PlatformHelper", "openLogin", "()V", nothing);
}

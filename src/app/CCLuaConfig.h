#pragma once
// The platform settings of PlatformTable.common, read once on first use (the
// configuration scripts must have run by then) and kept for the process.
#include <string>

class CCLuaConfig {
public:
    // Texts are bounded like the buffers they were read into: 255 characters,
    // the SDK versions and the channel name 63.
    static constexpr size_t kTextBuffer = 256;
    static constexpr size_t kShortBuffer = 64;

    static const CCLuaConfig& Shared();
    // Forgets the record, so the next Shared() reads it again (tests).
    static void Reset();

    std::string configUrl;          // "config_url": the loading manager's configuration address
    std::string ditchName;          // "ditch_name": the channel, sent in every report
    std::string deviceReportUrl;    // "plat_url_device_static": launch and login-screen reports
    std::string androidSdkVersion;  // "android_sdk_version"
    std::string iosSdkVersion;      // "ios_sdk_version"
    int loginMode = 0;              // "login_mode": 1 selects the background login scene
    int splashTime = 0;             // "show_splash_time"
    int huanpi = 0;                 // "huanpi": reskin
    int tokenFlag = 0;              // "token_flag"
    std::string ticketUrlRoot;      // "ticket_url_root"

private:
    void Load();
};

/*
 * Reads the platform settings from the script tables on first use and serves the same object from
 * then on. Later script changes show only after Reset, which makes the next Shared call load
 * again.
 */
#include "app/CCLuaConfig.h"

#include <memory>

#include "app/ConfigValue.h"
#include "script/ScriptHost.h"

namespace {
std::unique_ptr<CCLuaConfig> g_config;
}

const CCLuaConfig& CCLuaConfig::Shared() {
    if (!g_config) {
        // The object is in place before Load runs, so a nested Shared call would get the partly
        // filled settings instead of starting a second load.
        g_config = std::make_unique<CCLuaConfig>();
        g_config->Load();
    }
    return *g_config;
}

void CCLuaConfig::Reset() {
    // Destroys the object, so references obtained from Shared earlier must not be used afterwards.
    g_config.reset();
}

void CCLuaConfig::Load() {
    ScriptHost& host = *ScriptHost::GetSingleton();
    using config::ReadInt;
    using config::ReadLocation;
    using config::ReadText;
    ReadLocation(host, {"PlatformTable", "common", "config_url"}, kTextBuffer, &configUrl);
    ReadText(host, {"PlatformTable", "common", "ditch_name"}, kShortBuffer, &ditchName);
    ReadLocation(host, {"PlatformTable", "common", "plat_url_device_static"}, kTextBuffer, &deviceReportUrl);
    ReadText(host, {"PlatformTable", "common", "android_sdk_version"}, kShortBuffer, &androidSdkVersion);
    ReadText(host, {"PlatformTable", "common", "ios_sdk_version"}, kShortBuffer, &iosSdkVersion);
    ReadInt(host, {"PlatformTable", "common", "login_mode"}, &loginMode);
    ReadInt(host, {"PlatformTable", "common", "show_splash_time"}, &splashTime);
    ReadInt(host, {"PlatformTable", "common", "huanpi"}, &huanpi);
    ReadInt(host, {"PlatformTable", "common", "token_flag"}, &tokenFlag);
    ReadLocation(host, {"PlatformTable", "common", "ticket_url_root"}, kTextBuffer, &ticketUrlRoot);
}

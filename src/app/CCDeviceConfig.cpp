/*
 * Picks the resource memory budget from the configuration scripts, trying the exact system version
 * before the general entry.
 */
#include "app/CCDeviceConfig.h"

#include "app/ConfigValue.h"
#include "device/DeviceLayer.h"
#include "script/ScriptHost.h"

CCDeviceConfig& CCDeviceConfig::Shared() {
    static CCDeviceConfig config;
    return config;
}

void CCDeviceConfig::Load() {
    systemVersion_ = DeviceLayer::getDeviceSystemInfo();
    ScriptHost& host = *ScriptHost::GetSingleton();
    int mem = 0;
    if (!systemVersion_.empty())
        config::ReadInt(host, {"DeviceInfo", systemVersion_.c_str(), "ResMem"}, &mem);
    // A budget of 0 counts as unset, so a version entry holding 0 also falls through to here.
    if (mem == 0) config::ReadInt(host, {"DeviceInfo", "ANDROID", "ResMem"}, &mem);
    resMem_ = mem != 0 ? mem : kDefaultResMem;
}

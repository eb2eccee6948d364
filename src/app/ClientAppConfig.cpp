// Configuration dispatch: the values the configuration scripts set, applied.
#include "app/CCDeviceConfig.h"
#include "app/CCLuaConfig.h"
#include "app/ClientApp.h"
#include "app/ConfigValue.h"
#include "app/FrameServices.h"
#include "app/LoadingFlow.h"
#include "diag/Log.h"
#include "diag/PerformanceModule.h"
#include "eng/FrameDriver.h"
#include "http/Endpoints.h"
#include "script/ScriptHost.h"

namespace {

// Both sizes count a terminating byte, so a match key keeps at most 511 characters.
constexpr size_t kMatchKeyBuffer = 512;
constexpr size_t kFontTypeBuffer = 256;

// A configuration value with its default: the default stands when the value is
// missing or not a number.
int IntOr(ScriptHost& host, config::Path path, int fallback) {
    int value = fallback;
    config::ReadInt(host, path, &value);
    return value;
}

// Rebuilds the list from scratch, so dispatching the configuration again does not add the keys
// twice. Indices start at 1, as in a Lua table, and the first failed read or empty text ends the
// list: with entries at 1, 2 and 4, only the first two are taken.
void ReadPixelPickMatchKeys(ScriptHost& host, eng::FrameDriver& driver) {
    driver.pixelPickMatchKeys.clear();
    for (int index = 1;; ++index) {
        std::string key;
        if (host.getLuaVariable("ssi>s", "ConfigTable", "EnablePixelPickMatchKey", index, &key) != 0) break;
        if (key.size() > kMatchKeyBuffer - 1) key.resize(kMatchKeyBuffer - 1);
        if (key.empty()) break;
        driver.pixelPickMatchKeys.push_back(std::move(key));
    }
}

}  // namespace

// Runs at launch and again after each reconnect. Values read through IntOr fall back to their
// defaults when the scripts no longer set them. Needs an open script host and does nothing once
// the scripts are closed.
void ClientApp::DispatchALLConfig() {
    if (!host_ || scriptClosed_) return;
    ScriptHost& host = *host_;
    eng::FrameDriver& driver = *eng::FrameDriver::shared();

    // Has to come before the reads below, which take their values from the tables these scripts
    // fill.
    host.LoadConfigFile();
    driver.reloadScripts(false);

    LogConfig::g_error_msg_box = IntOr(host, {"ConfigTable", "error_printer"}, 0);
    LogConfig::g_http_log = IntOr(host, {"ConfigTable", "http_log"}, 0);
    luaCmd_ = IntOr(host, {"ConfigTable", "lua_cmd"}, 0);
    const int displayStats = IntOr(host, {"ConfigTable", "display_stats"}, 0);
    // The "s" and "cs" commands in SendLuaCmd set statsSetByHand, so a developer's choice survives
    // a later dispatch.
    if (!driver.statsSetByHand) driver.displayStats = displayStats != 0;

    // A frame rate of zero or less would stop the clock; the current interval stays.
    const int fps = IntOr(host, {"ConfigTable", "fps"}, 45);
    if (fps > 0) {
        // The interval is in seconds: 45 frames give 1.0 / 45, about 0.022. The 1.0 keeps the
        // division out of integer arithmetic, where it would yield 0.
        setAnimationInterval(1.0 / fps);
    } else {
        CCLog(3, "ConfigTable.fps %d ignored", fps);
    }

    IResourceService* resService = IResourceService::Shared();
    resService->SetGameRootPath(gameRoot_);
    resService->SetGameTempRootPath(GetCachePath());

    // Read without a default, so a missing value leaves noFilm_ as it was instead of resetting it.
    config::ReadInt(host, {"PlatformTable", "common", "no_film"}, &noFilm_);
    driver.batchNode = IntOr(host, {"ConfigTable", "batch_node"}, 1) != 0;
    driver.pixelPickMode = IntOr(host, {"ConfigTable", "pixel_pick_mode"}, 1);
    ReadPixelPickMatchKeys(host, driver);
    PerformanceModule::sharePerformance()->SetSceneEffect(IntOr(host, {"ConfigTable", "scene_effect"}, 0));

    // Also called on its own by the reconnect and retry paths, so it loads the configuration
    // scripts itself.
    DispatchLoadinConfig();

    host.SetGcStepmul(IntOr(host, {"ConfigTable", "ScriptModule", "gc_stepmul"}, 200));
    host.SetGcStepData(IntOr(host, {"ConfigTable", "ScriptModule", "gc_stepdata"}, 200));
    host.SetGcFrameTime(static_cast<float>(
        static_cast<unsigned>(IntOr(host, {"ConfigTable", "ScriptModule", "gc_frame_time"}, 5000))));
    host.SetCollectTime(static_cast<float>(
        static_cast<unsigned>(IntOr(host, {"ConfigTable", "ScriptModule", "gc_collect_time"}, 30))));

    CCDeviceConfig& deviceConfig = CCDeviceConfig::Shared();
    // Load comes first because the memory budget on the next line is read from the loaded
    // configuration.
    deviceConfig.Load();
    ISpriteResManager::Shared()->SetDelayReleaseMemory(deviceConfig.GetResUpdateMem());

    ApplyCustomFont();
}

// Each font property has its own switch, and only the value 1 turns it on; otherwise the driver's
// setting is left alone. host_ is used unchecked, so call this only behind a guard such as the one
// in DispatchALLConfig.
void ClientApp::ApplyCustomFont() {
    ScriptHost& host = *host_;
    eng::FrameDriver& driver = *eng::FrameDriver::shared();
    CCLog(4, "DispatchALLConfig custom font");
    const int openType = IntOr(host, {"PlatformTable", "extrademand", "open_font_type"}, 0);
    const int openSize = IntOr(host, {"PlatformTable", "extrademand", "open_font_size"}, 0);
    const int openWeight = IntOr(host, {"PlatformTable", "extrademand", "open_font_weight"}, 0);
    if (openType == 1) {
        std::string type;
        // A name too long for the buffer is not cut: type then stays empty, and the setter
        // receives the empty text.
        config::ReadLocation(host, {"PlatformTable", "extrademand", "fontdemand", "font_type"},
                             kFontTypeBuffer, &type);
        CCLog(4,
              driver.setCustomFontType(type) ? "setCustomFontType is success" : "setCustomFontType is fail");
    }
    if (openSize == 1) {
        const int size = IntOr(host, {"PlatformTable", "extrademand", "fontdemand", "font_size"}, 0);
        CCLog(4,
              driver.setCustomFontSize(size) ? "setCustomFontSize is success" : "setCustomFontSize is fail");
    }
    if (openWeight == 1) {
        const int weight = IntOr(host, {"PlatformTable", "extrademand", "fontdemand", "font_weight"}, 0);
        CCLog(4, driver.setCustomFontWeight(weight) ? "setCustomFontWeight is success"
                                                    : "setCustomFontWeight is fail");
    }
}

// The reconnect and retry paths call this after restarting the loading flow and before sending the
// version request, so the flow has its address and work mode by then.
void ClientApp::DispatchLoadinConfig() {
    if (!host_ || scriptClosed_) return;
    ScriptHost& host = *host_;
    host.LoadConfigFile();

    const CCLuaConfig& luaConfig = CCLuaConfig::Shared();
    // Starts from the current endpoints, so fields not assigned here survive, and attributionHost
    // keeps its earlier value when the scripts give none.
    BackendEndpoints endpoints = GetBackendEndpoints();
    endpoints.configUrl = luaConfig.configUrl;
    endpoints.deviceReportUrl = luaConfig.deviceReportUrl;
    endpoints.ticketUrlRoot = luaConfig.ticketUrlRoot;
    config::ReadLocation(host, {"PlatformTable", "common", "attribution_host"}, CCLuaConfig::kTextBuffer,
                         &endpoints.attributionHost);
    SetBackendEndpoints(endpoints);

    ILoadingFlow* flow = ILoadingFlow::Shared();
    flow->SetConfigCGI(luaConfig.configUrl.c_str());
    // Without a loose-script directory the mode is 3, with one it is 1. The next line can still
    // override this: a configured work_mode of 3 ends in mode 1 either way, because the later call
    // follows.
    flow->SetWorkMode(GetLuaPath().empty() ? 3 : 1);
    if (IntOr(host, {"ConfigTable", "ResourceModule", "work_mode"}, 0) == 3) flow->SetWorkMode(1);
}

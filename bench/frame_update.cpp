// The application's frame update with an empty script Update, against a bare
// loop doing the same protected call and collector step on the same state.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ClientApp.h"
#include "app/NativeEntry.h"
#include "eng/Application.h"
#include "eng/ShellBridge.h"
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"

namespace fs = std::filesystem;

namespace {

// Launches the application on a throwaway directory of minimal scripts, then times its frameUpdate
// and, on the same Lua state, a hand-written call of the same empty Update. RunningApp writes the
// scripts through this function, answers the shell's path queries and renders until the scripts
// have started. main creates it before the benchmarks run and deletes it after them, so both share
// one launch.
void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One launched application whose scripts run, shared by both benchmarks.
class RunningApp {
public:
    RunningApp() {
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/bench_frame_XXXXXX";
        base_ = mkdtemp(pattern);
        const std::string root = base_ + "/root";
        Write(root + "/scriptspak/engineconfig.lua", "ConfigTable = { fps = 60 }\n");
        Write(root + "/platform/platform.lua", "PlatformTable = { common = { no_film = 1 } }\n");
        Write(root + "/scriptspak/device.lua", "DeviceInfo = {}\n");
        Write(root + "/scriptspak/cn.lua", "\n");
        Write(root + "/scripts/systool/systool.lua", "\n");
        // Update must exist as a global, because BM_BareUpdateCall looks it up by that name.
        Write(root + "/scripts/main.lua", "function Start() end\nfunction Update(now, elapse) end\n");
        fs::create_directories(base_ + "/cwd");
        fs::current_path(base_ + "/cwd");
        Answer("getSdcardRootPath", root);
        Answer("getSdcardCachePath", base_ + "/cache");
        // The bridge and its answers are in place before nativeInit, so path queries made during
        // the launch find them.
        eng::ShellBridge::set(&bridge_);
        nativeInit(960, 640);
        // Stops at ten frames if the scripts do not start; BM_FrameUpdate checks for that.
        for (int i = 0; i < 10 && !App()->IsScriptStarted(); ++i) nativeRender();
    }
    ~RunningApp() {
        nativeShutdown();
        // Shutdown runs with the bridge still set. It is then unset, because bridge_ dies with
        // this object.
        eng::ShellBridge::set(nullptr);
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        fs::remove_all(base_, ec);
    }
    ClientApp* App() { return dynamic_cast<ClientApp*>(eng::Application::sharedApplication()); }

private:
    void Answer(const char* method, const std::string& value) {
        bridge_.Set(eng::HostShellBridge::Key("EngineHelper", method, "()Ljava/lang/String;"),
                    [value](const std::vector<eng::ShellValue>&) { return eng::ShellValue(value); });
    }
    eng::HostShellBridge bridge_;
    std::string base_;
};

// A plain pointer lets main decide when the application starts and ends. Shared() needs it set.
RunningApp* g_app = nullptr;

RunningApp& Shared() {
    return *g_app;
}

void BM_FrameUpdate(benchmark::State& state) {
    ClientApp* app = Shared().App();
    if (!app || !app->IsScriptStarted()) {
        state.SkipWithError("the scripts did not start");
        return;
    }
    for (auto _ : state) app->frameUpdate();
}
BENCHMARK(BM_FrameUpdate);

void BM_BareUpdateCall(benchmark::State& state) {
    Shared();
    lua_State* L = ScriptHost::GetSingleton()->GetState();
    double now = 0;
    for (auto _ : state) {
        now += 0.016;
        lua_getglobal(L, "Update");
        lua_pushnumber(L, now);
        lua_pushnumber(L, 0.016);
        // On success the call removes the function and both arguments. On failure it leaves a
        // message, which is popped so that the stack does not grow with each iteration.
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
        lua_gc(L, LUA_GCSTEP, 10);
    }
}
BENCHMARK(BM_BareUpdateCall);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Launched after the arguments are checked, so a bad option exits without starting the
    // application.
    g_app = new RunningApp();
    benchmark::RunSpecifiedBenchmarks();
    delete g_app;
    benchmark::Shutdown();
    return 0;
}

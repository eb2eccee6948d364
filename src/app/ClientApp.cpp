// Construction and the launch operation.
#include "app/ClientApp.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/AppListeners.h"
#include "app/AppReports.h"
#include "app/CCLuaConfig.h"
#include "app/CommandLineParser.h"
#include "app/ConfigValue.h"
#include "app/Film.h"
#include "app/FrameServices.h"
#include "app/LoadingFlow.h"
#include "app/LoginModule.h"
#include "app/Perf.h"
#include "app/StaticPanel.h"
#include "app/TimerHolder.h"
#include "device/DeviceLayer.h"
#include "device/PlatFormAdapter.h"
#include "diag/Log.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Node.h"
#include "eng/ScriptEngineProtocol.h"
#include "eng/Services.h"
#include "resource/PathTool.h"
#include "script/ScriptHost.h"

namespace {

constexpr double kDefaultFps = 45;
constexpr const char* kThemeMusic = "res/audio/velmora_theme.xx";
constexpr const char* kFilmMusic = "res/audio/open_film.xx";
// Higher than kLoadingZOrder, so the film covers the loading layer while both are in the scene.
constexpr int kFilmZOrder = 20;
constexpr int kLoadingZOrder = 10;
constexpr int kFillScreenPolicy = 1;

struct ExportEntry {
    bool directory;
    const char* path;
    bool overwrite;
};

// Copied out of the application package on the first launch of a revision.
constexpr ExportEntry kFirstRunExports[] = {
    {false, "scriptspak/engineconfig.lua", false},
    {false, "scriptspak/device.lua", false},
    {false, "scriptspak/cn.lua", false},
    {false, "scriptspak/device.lua", false},
    {false, "scriptspak/config.pak", false},
    {false, "scriptspak/core.pak", false},
    {false, "scriptspak/game.pak", false},
    {false, "scriptspak/gamebase.pak", false},
    {false, "scriptspak/scripts.pak", false},
    {false, "scriptspak/splogic.pak", false},
    {false, "res/path.txt", false},
    {false, "res/audio/velmora_theme.xx", false},
    {false, "res/audio/open_film.xx", false},
    {false, "pack/rawpack/raw_media.tvdb", false},
    {false, "pack/rawpack/version.tvdb", false},
    {false, "pack/rawpack/bin.tvdb", false},
    {false, "res/loading/engine_lading_back.csprite", false},
    {false, "res/loading/engine_loading.csprite", false},
    {false, "res/loading/loading_bg_1.csprite", false},
    {false, "res/loading/loading_bg_up.csprite", false},
    {false, "res/loading/login_new.csprite", false},
    {true, "res/effect", false},
    {true, "res/effect/script", false},
    {true, "res/effect/texture", false},
    {false, "platform/huanpi/engine_loading_background.csprite", true},
    {false, "platform/huanpi/login_logo.csprite", true},
    {false, "platform/huanpi/system.csprite", true},
};

// Copies the whole of src into dst (truncated); a missing src leaves dst empty.
void CopyWholeFile(const std::string& src, const std::string& dst) {
    // Opening dst first empties it even when src cannot be read, so a stale copy never survives.
    // The two paths must differ, or this truncation would destroy the source before it is read.
    std::ofstream out(dst, std::ios::binary | std::ios::trunc);
    std::ifstream in(src, std::ios::binary);
    if (in && out) out << in.rdbuf();
}

}  // namespace

// Publishes itself as the AppControl that scripts reach, and sets the frame interval to 1/45 s,
// about 22 ms.
ClientApp::ClientApp()
    : frameTimer_(std::make_unique<TimerHolder>()), commandLine_(std::make_unique<CommandLineParser>()) {
    AppControl::Set(this);
    eng::FrameDriver::shared()->setAnimationInterval(1.0 / kDefaultFps);
}

ClientApp::~ClientApp() {
    Release();
    eng::SoundEngine::shared().end();
    // Cleared only while it still points here, so a control registered later by another object
    // stays in place.
    if (AppControl::Get() == this) AppControl::Set(nullptr);
}

// Runs the launch in dependency order: paths and log, statistics, script host and command line,
// exports, screen, configuration, first scene, reports. It returns true on every path; failed
// exports are logged and do not stop the launch.
bool ClientApp::applicationDidFinishLaunching() {
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    CCLog(4, "applicationDidFinishLaunching");

    gameRoot_ = GetResourceRoot();
    const std::string& cachePath = GetCachePath();

    // The previous run's log is copied aside before the log reopens (and empties) it.
    const std::string srcLog = gameRoot_ + "/client.log";
    const std::string desLog = cachePath + "/last_client.log";
    CopyWholeFile(srcLog, desLog);

    PlatFormAdapter::sharedInstance()->playAnimation();
    CCOpenLog(FrameServices::GetLogModule(), gameRoot_.c_str());
    CCLog(4, "applicationDidFinishLaunching srcfile: %s, desfile: %s", srcLog.c_str(), desLog.c_str());
    driver->revision = gRevision;
    CCLog(4, "TK_SEQ_NUM: %d", gRevision);

    // Kept as a member because ExportFiles takes the existence of this per-revision directory as
    // the sign that the first-run exports are not needed.
    versionDir_ =
        PathTool::CombinePath(gameRoot_, PathTool::CombinePath("/version/", std::to_string(gRevision)));

    IPerf* perf = IPerf::Shared();
    perf->Start();
    perf->StartFrameStatistics();
    perf->StartMemoryStatistics();
    perf->StartResStatusStatistics();
    perf->StartSystemMemoryStatistics();

    host_ = ScriptHost::GetSingleton();
    host_->SetCookiePath(gameRoot_);
    host_->SetResourceRoot(gameRoot_);
    // The parser gets the host before dispatching, and both follow the two path settings, so
    // anything the command line starts finds the host configured.
    commandLine_->SetScriptHost(host_);
    commandLine_->DispatchCommandLine();

    // An account that is absent and one given as empty text both leave the flag false, since
    // GetAccount returns an empty string for either.
    driver->accountFlag = !GetAccount().empty();
    IResourceService::Shared();
    driver->setOpenGLView(eng::GLView::shared());

    ExportFiles();
    AdaptScreen();

    eng::ScriptEngineManager::setScriptEngine(host_);
    DispatchALLConfig();

    // Skipped when scriptStarted_ is already set by this point; then neither the film nor the
    // loading flow is started here.
    if (!scriptStarted_) ShowFirstLoadingScene();

    AppReports::SendLaunchReport();
    // The first Shared() call reads the settings and keeps them for the process, so it has to stay
    // behind DispatchALLConfig.
    const CCLuaConfig& luaConfig = CCLuaConfig::Shared();
    // The device layer is asked only on this channel, because the comparison short-circuits.
    if (luaConfig.ditchName == "apple" && DeviceLayer::shouldSendConfirm()) {
        std::string appKey;
        config::ReadText(*host_, {"ConfigTable", "Keys", "first_open_app_key"}, CCLuaConfig::kTextBuffer,
                         &appKey);
        AppReports::SendFirstOpenReport(luaConfig.ditchName, appKey);
    }
    return true;
}

void ClientApp::ExportFiles() {
    std::error_code ec;
    // Sampled before anything is copied, so the exports below cannot change the answer. With the
    // error code overload a file system error does not throw but reads as "no directory", which
    // leads to a full export.
    const bool versionDirExists = std::filesystem::is_directory(versionDir_, ec);
    // The line that reports failures names them, so a missing package file is found at once.
    std::string failed;
    // Collects failures into one text: if a.lua and b.lua fail, it becomes " not exported: a.lua,
    // b.lua". The leading space separates it from the log message it is appended to.
    auto note = [&failed](bool ok, const char* path) {
        if (ok) return;
        failed += failed.empty() ? " not exported: " : ", ";
        failed += path;
    };
    // These three run on every launch. The directory is copied without overwriting, while
    // platform.lua is requested again with overwriting, so that one file is refreshed from the
    // package even where the rest of platform/ is kept.
    note(exportResourceFile("demo.wvf", true), "demo.wvf");
    note(exportResourceDirectory("platform/", false), "platform/");
    note(exportResourceFile("platform/platform.lua", true), "platform/platform.lua");
    CCLog(4, "version_dir%s  %d", versionDir_.c_str(), versionDirExists ? 1 : 0);
    if (!versionDirExists) {
        Timer timer;
        for (const ExportEntry& entry : kFirstRunExports) {
            note(entry.directory ? exportResourceDirectory(entry.path, entry.overwrite)
                                 : exportResourceFile(entry.path, entry.overwrite),
                 entry.path);
        }
        CCLog(4, "exportResourceFile cost: %u ms", timer.getMilliseconds());
    }
    if (!failed.empty()) CCLog(4, "export file error.%s", failed.c_str());
}

void ClientApp::AdaptScreen() {
    const float inches = DeviceLayer::getScreenInch();
    const eng::Size screen = DeviceLayer::getScreenSize();
    // The result is stored and logged even without a view; only the design resolution needs one.
    screen_ = ScreenAdaptRate::Adapt(inches, screen.width, screen.height);
    CCLog(4,
          "screen adapt: frame_inch %.2f frame_size.width %.2f frame_size.height %.2f screen_adapt_rate %.8f "
          "game_width %.2f game_height %.2f",
          inches, screen.width, screen.height, screen_.rate, screen_.gameWidth, screen_.gameHeight);
    if (eng::GLView* view = eng::GLView::shared()) {
        view->setDesignResolutionSize(screen_.gameWidth, screen_.gameHeight, kFillScreenPolicy);
    }
}

// Builds the scene with the loading layer and, unless noFilm_ is set, the film above it, so
// loading proceeds while the film plays.
void ClientApp::ShowFirstLoadingScene() {
    eng::Scene* scene = eng::Scene::create();
    const char* music = kThemeMusic;
    if (noFilm_) {
        // With no film layer there is no end callback, so the film counts as finished at once.
        filmDone_ = true;
    } else {
        music = kFilmMusic;
        filmLayer_ = IFilm::Create([this] { FilmPlayEnd(); });
        // The scene holds its own reference to the layer. This extra one keeps filmLayer_ valid
        // after the scene lets go, and Release() gives it back.
        filmLayer_->retain();
        scene->addChild(filmLayer_, kFilmZOrder);
    }
    eng::SoundEngine& sound = eng::SoundEngine::shared();
    sound.playBackgroundMusic(PathTool::CombinePath(gameRoot_, music), true);
    sound.setBackgroundMusicVolume(0.5f);

    ILoadingFlow* flow = ILoadingFlow::Shared();
    scene->addChild(flow->GetLoadingLayer(), kLoadingZOrder);
    eng::FrameDriver::shared()->runWithScene(scene);
    flow->Start();
    // The listener is a heap object that deletes itself in Free(), so no pointer is kept here. It
    // holds a plain back pointer to this application.
    flow->BeginWithFileRelease(new VersionUpdateFinshLinster(this), kVersionListPath);
}

void ClientApp::setAnimationInterval(double interval) {
    eng::FrameDriver::shared()->setAnimationInterval(interval);
}

std::string ClientApp::GetLuaPath() const {
    const char* value = commandLine_->GetValue("luapath");
    // The null check matters because a std::string cannot be built from a null pointer.
    return value ? value : "";
}

int ClientApp::GetDeviceType() const {
    const char* value = commandLine_->GetValue("devicetype");
    // Only a missing option gives 3. Text that is not a number gives 0 through atoi, so
    // "devicetype" of "5" yields 5 and "abc" yields 0.
    return value ? std::atoi(value) : 3;
}

std::string ClientApp::GetAccount() const {
    const char* value = commandLine_->GetValue("account");
    return value ? value : "";
}

bool ClientApp::ParseCommandLine(const char* text) {
    return commandLine_->ParseCommandLine(text);
}

// Frees what the application holds, then the shared services. It may be called explicitly before
// the destructor calls it again: the flag makes later calls return at once, and being set first it
// also stops a nested call.
void ClientApp::Release() {
    if (released_) return;
    released_ = true;
    staticPanel_.reset();
    if (loginModule_) loginModule_->Free();
    loginModule_ = nullptr;
    if (filmLayer_) {
        // Detach first, then drop the reference taken in ShowFirstLoadingScene; after release()
        // the layer may be gone, so the pointer is cleared.
        filmLayer_->removeFromParent();
        filmLayer_->release();
        filmLayer_ = nullptr;
    }
    ILoadingFlow::Release();
    IPerf::Release();
    PlatFormAdapter::Free();
    // Last, after the other services, since it supplied the log module opened at launch.
    FrameServices::Release();
}

// The frame update and everything it leads to: the update and film
// rendezvous, login, script start, reconnect and exit, pause and resume.
#include "app/AppListeners.h"
#include "app/AppReports.h"
#include "app/ClientApp.h"
#include "app/FatalError.h"
#include "app/Film.h"
#include "app/FrameServices.h"
#include "app/LoadingFlow.h"
#include "app/Location.h"
#include "app/LoginModule.h"
#include "app/Perf.h"
#include "app/StaticPanel.h"
#include "app/TimerHolder.h"
#include "device/PlatFormAdapter.h"
#include "diag/Log.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/Scheduler.h"
#include "eng/Services.h"
#include "resource/PathTool.h"
#include "script/EncryptLuaLoader.h"
#include "script/LuaHeaders.h"
#include "script/ScriptError.h"
#include "script/ScriptHost.h"

namespace {
constexpr const char* kThemeMusic = "res/audio/velmora_theme.xx";
constexpr int kGcStepSize = 10;
constexpr const char* kSysToolModule = "systool/systool";
constexpr const char* kMainModule = "main";
}  // namespace

void VersionUpdateFinshLinster::batchLoadFinish(bool ok) {
    app_->VersionUpdateFinsh(ok);
}

void LoginFinshLinster::LoginFinish() {
    app_->LoginFinsh();
}

// ExitGame and ReconnectPlatfrom only set flags, which are acted on here at the start of a frame,
// so a script call that makes the request can return first. Exit is tested before reconnect and
// wins when both are pending.
void ClientApp::frameUpdate() {
    if (exitRequested_) {
        exitRequested_ = false;
        Stop();
        eng::FrameDriver::shared()->end();
        return;
    }
    if (reconnectRequested_) {
        StartReconnect();
        return;
    }
    // While a reconnect is under way nothing runs until login completes.
    if (reconnecting_) return;

    // Must precede UpdateScripts, which reads the current and elapsed time from this timer.
    frameTimer_->Update();
    if (ScriptsRunning()) {
        UpdateScripts();
        if (staticPanel_) staticPanel_->Update();
    }
    // Location and film are served even while no scripts run, since the film plays before login
    // has started them.
    if (ILocation* location = ILocation::Existing()) location->update();
    UpdateFilm();
}

// The times go into the Status table before Update is called, so script code reading Status sees
// the same values that Update gets as arguments.
void ClientApp::UpdateScripts() {
    const double now = frameTimer_->GetNowTime();
    const double elapse = frameTimer_->GetLastElapseTime();
    host_->setLuaVariable("ss>d", "Status", "NowTime", now);
    host_->setLuaVariable("ss>d", "Status", "ElapseTime", elapse);
    host_->CallFunctionDirectly("Update", "dd", now, elapse);
    // Update may have asked to stop; the state is then gone.
    if (lua_State* state = host_->GetState()) lua_gc(state, LUA_GCSTEP, kGcStepSize);
}

// FilmPlayEnd only sets filmDone_; the layer is taken down here on a later pass, so the film is
// not released from inside its own Update. The release gives back the reference held by
// filmLayer_, and the null pointer ends further passes.
void ClientApp::UpdateFilm() {
    if (!filmLayer_) return;
    if (filmDone_) {
        filmLayer_->removeFromParent();
        filmLayer_->release();
        filmLayer_ = nullptr;
    } else {
        // Update may end the film; the layer is held until it is removed next frame.
        filmLayer_->Update();
    }
}

// scriptClosed_ makes ScriptsRunning false, so a second call does nothing. The script's Stop has
// to run before Close, while the state still exists.
void ClientApp::Stop() {
    if (!ScriptsRunning()) return;
    host_->CallFunctionDirectly("Stop", "");
    host_->Close();
    scriptClosed_ = true;
}

void ClientApp::ExitGame() {
    exitRequested_ = true;
}

// Until the next frame picks the request up, a repeated call just overwrites autoRelogin_, so the
// last caller decides. Once the reconnect is under way, further requests are dropped.
void ClientApp::ReconnectPlatfrom(bool autoRelogin) {
    if (reconnecting_) {
        CCLog(3, "ReconnectPlatfrom ignored: a reconnect is under way");
        return;
    }
    autoRelogin_ = autoRelogin;
    reconnectRequested_ = true;
}

// Called before a pending reconnect starts, this also causes the platform logout in
// StartReconnect; called later, it still counts if GoToLogin has not yet passed the flag to the
// login module.
void ClientApp::DisableAutoConnect() {
    autoRelogin_ = false;
}

// The loading scene is pushed on top of the running one, so the game scene stays on the stack and
// LoginFinsh can return to it by popping.
void ClientApp::StartReconnect() {
    CCLog(4, "Key-Path  [reconnect]");
    ILoadingFlow* flow = ILoadingFlow::Shared();
    flow->Stop();
    flow->Start();
    if (!autoRelogin_) {
        CCLog(4, "sdk [PlatFormAdapter::sharedInstance()->Logout()]");
        PlatFormAdapter::sharedInstance()->Logout();
    }
    DispatchLoadinConfig();
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(flow->GetLoadingLayer());
    eng::FrameDriver::shared()->pushScene(scene);
    CCLog(4, "Key-Path  [runWithScene loading]");
    flow->SendGetConfigFileRequest(new VersionUpdateFinshLinster(this), kVersionListPath);
    reconnectRequested_ = false;
    // From here frameUpdate returns early, which pauses the frame timer and the scripts until
    // LoginFinsh clears the flag.
    reconnecting_ = true;
}

// Update and film may end in either order, and the one that ends second moves on to login. If the
// update succeeds first, filmDone_ is false and this returns with updateDone_ set, which
// FilmPlayEnd then finds. filmDone_ is not cleared here, so a later retry or reconnect need not
// wait for the film again.
void ClientApp::VersionUpdateFinsh(bool ok) {
    loadingResult_ = ok;
    updateDone_ = true;
    // The phone waits on the loading screen for the player (a return to the
    // foreground retries); the shell decides whether the run goes on.
    if (!ok) ReportFatalError(ILoadingFlow::Shared()->FailureText());
    if (!ok || !filmDone_) return;
    // Uses up the result, so a further FilmPlayEnd cannot enter login a second time.
    updateDone_ = false;
    GoToLogin(true);
    // A reconnect keeps the open script state and only reloads into it; a launch applies the
    // configuration first, then installs the loader and requires the modules.
    if (reconnecting_) {
        ReLoadScript();
        DispatchALLConfig();
    } else {
        DispatchALLConfig();
        FirstLoadScript();
    }
}

// The music starts even when the update is still running. loadingResult_ is tested as well because
// a failed update sets updateDone_ too.
void ClientApp::FilmPlayEnd() {
    filmDone_ = true;
    eng::SoundEngine::shared().playBackgroundMusic(PathTool::CombinePath(gameRoot_, kThemeMusic), true);
    if (!(loadingResult_ && filmDone_ && updateDone_)) return;
    updateDone_ = false;
    GoToLogin(false);
    DispatchALLConfig();
    if (!reconnecting_) FirstLoadScript();
}

void ClientApp::GoToLogin(bool fromVersionUpdate) {
    IPerf::Shared()->MemMark("VersionUpdateFinsh");
    if (fromVersionUpdate) CCLog(4, "Key-Path  [VersionUpdateFinsh]");
    loginModule_ = ILoginModule::Shared();
    // The listener is set before the login scene runs, so it is in place when login completes.
    // Both flags are passed as they stand now.
    loginModule_->SetListener(new LoginFinshLinster(this), autoRelogin_, reconnecting_);
    eng::FrameDriver::shared()->getScheduler()->scheduleUpdateForTarget(loginModule_, 0, false);
    if (fromVersionUpdate) CCLog(4, "Key-Path  [replaceScene login]");
    loginModule_->RunLoginScene();
    loginModule_->SetPresetAccount(GetAccount());
}

// Both paths meet here after login. A reconnect pops the scene pushed by StartReconnect and lets
// the frame update resume without calling the script's Start again; a launch starts the scripts
// for the first time.
void ClientApp::LoginFinsh() {
    if (!ILoadingFlow::Shared()->IsLoadingFinish()) {
        IResourceService* resService = IResourceService::Shared();
        resService->StartHttpProprityThread(3);
        resService->ReSetHttpThreadNums(1);
    }
    IPerf::Shared()->MemMark("LoginFinsh");
    if (reconnecting_) {
        eng::FrameDriver::shared()->popScene();
        reconnecting_ = false;
    } else {
        StartScript();
    }
    // Freed last, and the pointer is cleared so that a repeated call does not free it twice.
    if (loginModule_) loginModule_->Free();
    loginModule_ = nullptr;
}

std::string ClientApp::ScriptDirectory() const {
    const std::string luaPath = GetLuaPath();
    return luaPath.empty() ? PathTool::CombinePath(gameRoot_, "/scripts") : luaPath;
}

// A failed install does not end the method: the requires still run and log their own errors, but
// only the first cause reaches the shell, in one report at the end.
void ClientApp::FirstLoadScript() {
    if (!host_ || scriptClosed_) return;
    const std::string dir = ScriptDirectory();
    Timer timer;
    const int installed = host_->FirstLoader(dir.c_str());
    CCLog(4, "FirstLoader time  %u   ", static_cast<unsigned>(timer.getMicroseconds()));
    // The first cause is the one worth showing; later failures follow from it.
    std::string fatal;
    if (installed != 0) {
        const EncryptLuaLoader* loader = host_->GetLoader();
        fatal = "the scripts cannot be loaded: " +
                (loader && !loader->LastError().empty() ? loader->LastError() : std::string("no script loader"));
    }
    timer.reset();
    // A loader that failed to install leaves the names unset; the requires then report why.
    const std::string sysTool =
        host_->SystemToolModuleName().empty() ? kSysToolModule : host_->SystemToolModuleName();
    const std::string main = host_->MainModuleName().empty() ? kMainModule : host_->MainModuleName();
    // The system tool module is required before main.
    for (const std::string& module : {sysTool, main}) {
        // The require stands first in the condition, so main is still tried after the system tool
        // has failed; fatal.empty() only decides whether the error text is kept.
        if (host_->CallFunctionDirectly("require", "s", module.c_str()) != 0 && fatal.empty()) {
            fatal = "the scripts cannot be loaded: " + LastScriptErrorText();
        }
    }
    CCLog(4, "require  time  %u   ", static_cast<unsigned>(timer.getMicroseconds()));
    if (!fatal.empty()) ReportFatalError(fatal);
}

void ClientApp::ReLoadScript() {
    if (!host_ || scriptClosed_) return;
    host_->ReLoader(ScriptDirectory().c_str());
}

void ClientApp::StartScript() {
    if (!host_ || scriptClosed_ || scriptStarted_) return;
    // UpdateScripts has not run yet, so the script's Start would otherwise find no times in
    // Status.
    host_->setLuaVariable("ss>d", "Status", "NowTime", 0.0);
    host_->setLuaVariable("ss>d", "Status", "ElapseTime", 0.0);
    Timer timer;
    host_->CallFunctionDirectly("Start", "");
    CCLog(4, "start timer  %u ", static_cast<unsigned>(timer.getMicroseconds()));
    // Set only after Start returns, so ScriptsRunning is still false during that call, and a Stop
    // made from within it would do nothing.
    scriptStarted_ = true;
    IPerf::Shared()->MemMark("ScriptEnd");
}

void ClientApp::BackLogin() {
    CCLog(4, "ClientApp::BackLogin");
    if (ScriptsRunning()) host_->CallFunctionDirectly("BackLogin", "");
}

void ClientApp::applicationDidEnterBackground() {
    CCLog(4, "applicationDidEnterBackground");
    eng::SoundEngine::shared().pauseBackgroundMusic();
    IPerf::Shared()->SetInBackground(true);
    if (ScriptsRunning()) host_->CallFunctionDirectly("Deactive", "");
}

void ClientApp::applicationWillEnterForeground() {
    CCLog(4, "applicationWillEnterForeground  m_loading_result  [%d]", loadingResult_ ? 1 : 0);
    IPerf* perf = IPerf::Shared();
    perf->SetInBackground(false);
    perf->IgnoreSCLevelFTS();
    if (ScriptsRunning()) host_->CallFunctionDirectly("BeforeActive", "");
    eng::FrameDriver::shared()->startAnimation();
    eng::SoundEngine::shared().resumeBackgroundMusic();
    // loadingResult_ starts out true, so a return to the foreground before the first update result
    // does not restart the flow. After a failure, every return retries until an update succeeds.
    if (!loadingResult_ && !scriptClosed_) RetryVersionUpdate();
}

// Unlike StartReconnect, this neither logs out nor pushes a scene; it replaces the top one, so the
// stack does not grow with each retry. reconnecting_ is left alone, so a retry during a reconnect
// still finishes as a reconnect.
void ClientApp::RetryVersionUpdate() {
    ILoadingFlow* flow = ILoadingFlow::Shared();
    flow->Stop();
    flow->Start();
    DispatchLoadinConfig();
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(flow->GetLoadingLayer());
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    // With an empty stack there is nothing to replace, so the scene is run as the first one.
    if (driver->sceneCount() == 0) {
        driver->runWithScene(scene);
    } else {
        driver->replaceScene(scene);
    }
    flow->SendGetConfigFileRequest(new VersionUpdateFinshLinster(this), kVersionListPath);
}

// The report goes out at most once per application object and only with http_log on; the caches
// are purged on every warning.
void ClientApp::ReceiveMemoryWarning() {
    CCLog(4, "ClientApp::ReceiveMemoryWarning");
    if (LogConfig::g_http_log && !memoryWarningSent_) {
        AppReports::SendMemoryWarningReport();
        memoryWarningSent_ = true;
    }
    eng::FrameDriver::shared()->purgeCachedData();
}

// Commands work only when the configuration sets lua_cmd to a nonzero value, which
// DispatchALLConfig stores in luaCmd_. Matching is exact, and unknown text is ignored.
void ClientApp::SendLuaCmd(const char* text) {
    if (!text || !luaCmd_) return;
    const std::string command(text);
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    if (command == "p") {
        // An open panel is kept; "cp" has to remove it before "p" can attach one to another scene.
        if (staticPanel_) return;
        eng::Scene* scene = driver->getRunningScene();
        if (!CCStaticPanel::IsGameScene(scene)) {
            CCLog(3, "SendLuaCmd p ignored: the running scene is not a game scene");
            return;
        }
        staticPanel_.reset(CCStaticPanel::Create(scene));
    } else if (command == "cp") {
        staticPanel_.reset();
    } else if (command == "s" || command == "cs") {
        driver->displayStats = command == "s";
        // Hiding counts as a manual choice too, so after "cs" the next configuration dispatch does
        // not turn the display back on.
        driver->statsSetByHand = true;
    } else if (command == "e") {
        LogConfig::g_error_msg_box = 1;
    } else if (command == "ce") {
        LogConfig::g_error_msg_box = 0;
    } else if (command == "reloadscripts") {
        driver->reloadScripts(true);
    }
}

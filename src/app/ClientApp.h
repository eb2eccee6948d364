#pragma once
// The one application object: launch, the frame update that drives the
// scripts, pause and resume, reconnect, exit and the developer commands.
// GL thread only.
#include <memory>
#include <string>

#include "app/AppBase.h"
#include "app/AppControl.h"
#include "app/ScreenAdaptRate.h"

class CCStaticPanel;
class CommandLineParser;
class IFilm;
class ILoginModule;
class ScriptHost;
class TimerHolder;

// The build revision: stored on the frame driver and naming the version directory.
inline constexpr int gRevision = 38319;
// The target platform code of this build.
inline constexpr int kTargetPlatform = 3;
// The version list the update flow asks for.
inline constexpr const char* kVersionListPath = "/version/remote/version.wvf";

class ClientApp : public AppBase, public AppControl {
public:
    ClientApp();
    ~ClientApp() override;

    // The engine's application slots.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void setAnimationInterval(double interval) override;
    int getTargetPlatform() override { return kTargetPlatform; }

    // Every frame before the engine's main loop: exit, reconnect, or the script update.
    virtual void frameUpdate();
    // Calls the script Stop and closes the script state, once, if scripts were started.
    virtual void Stop();
    // Releases the frame driver's services and the other engine extensions. Idempotent.
    virtual void Release();
    // Command-line values: the loose-script directory, the device type (3 when
    // absent), the developer account (empty when absent).
    virtual std::string GetLuaPath() const;
    virtual int GetDeviceType() const;
    virtual bool ParseCommandLine(const char* text);
    virtual std::string GetAccount() const;
    // Loads the configuration scripts and applies every value they set.
    virtual void DispatchALLConfig();
    // Loads the configuration scripts and configures the update flow.
    virtual void DispatchLoadinConfig();

    // What scripts may ask (AppControl).
    void ReconnectPlatfrom(bool autoRelogin) override;
    void ExitGame() override;
    void SendLuaCmd(const char* text) override;
    void DisableAutoConnect() override;

    // Rendezvous of the version update and the intro film, then login.
    void VersionUpdateFinsh(bool ok);
    virtual void FilmPlayEnd();
    void LoginFinsh();
    // The platform logged out: the script BackLogin.
    virtual void BackLogin();
    virtual void ReceiveMemoryWarning();

    // State, for the shell glue and tests.
    bool IsScriptStarted() const { return scriptStarted_; }
    bool IsScriptClosed() const { return scriptClosed_; }
    bool IsExitRequested() const { return exitRequested_; }
    bool IsReconnecting() const { return reconnecting_; }
    bool IsReconnectRequested() const { return reconnectRequested_; }
    bool GetAutoRelogin() const { return autoRelogin_; }
    bool GetLoadingResult() const { return loadingResult_; }
    bool IsUpdateDone() const { return updateDone_; }
    bool IsFilmDone() const { return filmDone_; }
    bool IsMemoryWarningSent() const { return memoryWarningSent_; }
    int DevCommandsEnabled() const { return luaCmd_; }
    IFilm* GetFilmLayer() const { return filmLayer_; }
    bool HasStaticPanel() const { return staticPanel_ != nullptr; }
    const std::string& GetGameRoot() const { return gameRoot_; }
    const ScreenAdaptRate::Result& GetScreenAdapt() const { return screen_; }

private:
    bool ScriptsRunning() const { return scriptStarted_ && !scriptClosed_; }
    void ExportFiles();
    void AdaptScreen();
    void ShowFirstLoadingScene();
    void ApplyCustomFont();
    void GoToLogin(bool fromVersionUpdate);
    void FirstLoadScript();
    void ReLoadScript();
    void StartScript();
    void StartReconnect();
    void RetryVersionUpdate();
    void UpdateScripts();
    void UpdateFilm();
    std::string ScriptDirectory() const;

    bool scriptStarted_ = false;
    bool scriptClosed_ = false;
    bool exitRequested_ = false;
    bool autoRelogin_ = false;
    bool reconnectRequested_ = false;
    bool reconnecting_ = false;
    bool loadingResult_ = true;
    bool updateDone_ = false;
    bool filmDone_ = false;
    bool memoryWarningSent_ = false;
    std::unique_ptr<TimerHolder> frameTimer_;
    std::unique_ptr<CommandLineParser> commandLine_;
    std::unique_ptr<CCStaticPanel> staticPanel_;
    int luaCmd_ = 0;
    IFilm* filmLayer_ = nullptr;  // retained while held
    int noFilm_ = 0;
    std::string gameRoot_;

    ScriptHost* host_ = nullptr;           // from the launch on
    ILoginModule* loginModule_ = nullptr;  // from the rendezvous to LoginFinsh
    std::string versionDir_;
    ScreenAdaptRate::Result screen_;
    bool released_ = false;
};

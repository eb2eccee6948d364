#pragma once
// Runs the update flow against a real resource service over a temporary
// resource root and an in-process HTTP server that plays the update servers:
// configuration, version lists, difference names and lists, and resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../pack/PackTestSupport.h"
#include "../resource/ResTestServer.h"
#include "app/AppControl.h"
#include "app/CCLuaConfig.h"
#include "app/FrameServices.h"
#include "device/PlatFormAdapter.h"
#include "eng/Clock.h"
#include "eng/FrameDriver.h"
#include "eng/Scheduler.h"
#include "eng/ShellBridge.h"
#include "http/Endpoints.h"
#include "resource/service/ResService.h"
#include "script/ScriptHost.h"
#include "update/DiffList.h"
#include "update/LoadingLayerStandIn.h"
#include "update/LoadingManager.h"
#include "update/LoadingState.h"
#include "util/Md5.h"

namespace loadtest {

using packtest::ReadBytes;
using packtest::TempDir;
using packtest::WriteBytes;

// What the application hands the flow: counts its calls instead of acting.
class RecordingListener : public ILoadFinishListner {
public:
    void batchLoadFinish(bool ok) override { results.push_back(ok); }
    void Free() override { ++frees; }
    std::vector<bool> results;
    int frees = 0;
};

class CountingAppControl : public AppControl {
public:
    void ReconnectPlatfrom(bool) override {}
    void ExitGame() override {}
    void SendLuaCmd(const char*) override {}
    void DisableAutoConnect() override { ++disableAutoConnect; }
    int disableAutoConnect = 0;
};

// One file of a published version.
struct Published {
    std::string path;  // virtual path, e.g. "/scriptspak/a.lua"
    std::string body;
    int version = 1;
    int priority = 0;  // 0 required
};

inline const char* kVersionList = "/version/remote/version.wvf";

inline std::string Md5Of(const std::string& bytes) {
    return Md5HexLower(bytes);
}

// The pack a test file belongs to, by its root.
inline std::string PackOf(const std::string& path) {
    return path.rfind("/scriptspak/", 0) == 0 ? "bin" : "media";
}

class LoadingFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A frame driver left by an earlier test holds a service of its own; this
        // test's service must be the only one, made before the frame driver's.
        FrameServices::Release();
        eng::FrameDriver::destroy();
        ScriptHost::DestroySingleton();
        ASSERT_EQ(ResService::Existing(), nullptr) << "a resource service outlived its test";
        service_ = new ResService(1);
        root_ = dir_.path() + "/root";
        assets_ = dir_.path() + "/assets";
        packtest::fs::create_directories(root_);
        packtest::fs::create_directories(assets_);
        service_->SetGameRootPath(root_);
        service_->SetGameTempRootPath(dir_.path() + "/cache");

        auto answer = [this](const std::string& cls, const std::string& method, const std::string& sig,
                             eng::HostShellBridge::Handler handler) {
            bridge_.Set(eng::HostShellBridge::Key(cls, method, sig), std::move(handler));
        };
        answer("EngineHelper", "isWifiConnected", "()Z", [this](const auto&) { return eng::ShellValue(wifi_); });
        answer("EngineHelper", "exportResourceFile", "(Ljava/lang/String;Z)Z", [this](const auto& args) {
            const std::string path = std::get<std::string>(args[0]);
            exported_.push_back(path);
            const std::string from = assets_ + "/" + path;
            if (!packtest::fs::exists(from)) return eng::ShellValue(false);
            WriteBytes(root_ + "/" + path, ReadBytes(from));
            return eng::ShellValue(true);
        });
        answer("EngineHelper", "getDeviceId", "()Ljava/lang/String;",
               [](const auto&) { return eng::ShellValue(std::string("dev-1")); });
        answer("PlatformHelper", "getChannelId", "()Ljava/lang/String;",
               [](const auto&) { return eng::ShellValue(std::string("ch7")); });
        answer("PlatformHelper", "getPlatformAppId", "()Ljava/lang/String;",
               [](const auto&) { return eng::ShellValue(std::string("")); });
        eng::ShellBridge::set(&bridge_);
        eng::Clock::set(&clock_);
        AppControl::Set(&app_);

        host_ = ScriptHost::GetSingleton();
        service_->Start();
        SetPlatformConfig("");
        ASSERT_EQ(host_->executeString(
                      "ConfigTable = { LoadingModule = { loading_tips_6 = 'CHECK_WIFI', loading_tips_5 = 'UPDATE', "
                      "file_full = 'FULL', remind_update = 'REMIND', force_update = 'FORCE', confirm = 'OK', "
                      "cancel = 'NO' } } AlertCnLanguage = { update_choose_recource = 'CHOOSE' }"),
                  0);
        // The version directory is there: most tests start after the first release.
        packtest::fs::create_directories(root_ + "/version/38319");
    }

    void TearDown() override {
        if (layer_) layer_->release();
        layer_ = nullptr;
        CCLoadingManager::ReleaseShared();
        FrameServices::Release();
        eng::FrameDriver::destroy();
        if (service_) service_->release();
        ScriptHost::DestroySingleton();
        CCLuaConfig::Reset();
        PlatFormAdapter::Free();
        SetBackendEndpoints(BackendEndpoints());
        LogConfig::g_error_http_url.clear();
        AppControl::Set(nullptr);
        eng::ShellBridge::set(nullptr);
        eng::Clock::set(nullptr);
        server_->Stop();
    }

    // PlatformTable.common with the given extra fields (Lua table syntax).
    void SetPlatformConfig(const std::string& fields) {
        const std::string code = "PlatformTable = { common = { ditch_name = 'test', android_sdk_version = '4.1', "
                                 "show_splash_time = 0, " + fields + " } }";
        ASSERT_EQ(host_->executeString(code.c_str()), 0);
        CCLuaConfig::Reset();
    }

    std::string ConfigUrl() const { return server_->Url("/cfg"); }
    std::string ResRoot() const { return server_->Url("/res"); }
    std::string DiffCgi() const { return server_->Url("/diff"); }
    std::string NameCgi() const { return server_->Url("/cgi/diffname.php"); }

    // The configuration reply the server gives, with extra table fields.
    void PutConfig(const std::string& extra = "") {
        server_->Put("/cfg/mobile_config.php", "MobileTable = { res_root = '" + ResRoot() + "', diff_cgi = '" +
                                                  DiffCgi() + "', update_cgi_url = '" + NameCgi() + "', " +
                                                  extra + " }");
    }

    // Publishes version `version` made of files (from local version `local`):
    // the version list, the per-pack lists, the files, the difference list and its name.
    void Publish(int version, const std::vector<Published>& files, int local = 0, int layout = 1,
                 bool withMd5 = false) {
        std::vector<packtest::WvfRecord> bin, media;
        for (const Published& file : files) {
            (PackOf(file.path) == "bin" ? bin : media).push_back(packtest::Record(file.path, file.version));
            server_->Put("/res" + file.path, file.body);
        }
        server_->Put("/res/version/remote/bin.wvf", packtest::BuildWvf(bin, true));
        server_->Put("/res/version/remote/media.wvf", packtest::BuildWvf(media, true));
        server_->Put("/diff/version/remote/version.wvf",
                    packtest::BuildWvf({packtest::Record(kVersionList, version),
                                        packtest::Record("/version/remote/bin.wvf", version),
                                        packtest::Record("/version/remote/media.wvf", version)},
                                       true));
        std::vector<LoadingFileInfo> list;
        for (const Published& file : files) {
            LoadingFileInfo info;
            info.priority = file.priority;
            info.size = static_cast<int32_t>(file.body.size());
            info.path = file.path;
            if (withMd5) info.md5 = Md5Of(file.body);
            list.push_back(info);
        }
        const std::string name = std::to_string(version) + "_" + std::to_string(local) + ".zip";
        const std::string stored = layout == 2 ? std::to_string(version) + "_" + std::to_string(local) + "_v2.zip"
                                               : name;
        const std::vector<unsigned char> encoded = DiffList::Encode(list, layout, DiffList::kDefaultKey);
        server_->Put("/diff/version/remote/" + stored, std::string(encoded.begin(), encoded.end()));
        server_->Put("/cgi/diffname.php", "{\"code\":0,\"msg\":\"" + name + "\"}");
    }

    CCLoadingManager* Manager() { return CCLoadingManager::sharedLoadingManager(); }

    // Starts the flow as the application does at launch.
    void Launch(bool withConfigUrl = true) {
        CCLoadingManager* manager = Manager();
        manager->SetConfigCGI(withConfigUrl ? ConfigUrl().c_str() : "");
        manager->SetWorkMode(3);
        manager->Start();
        manager->BeginWithFileRelease(&listener_, kVersionList);
        HoldLayer();
    }

    // Starts the flow again as reconnect and the foreground retry do.
    void Resend(RecordingListener* listener) {
        CCLoadingManager* manager = Manager();
        manager->Stop();
        manager->Start();
        manager->SetConfigCGI(ConfigUrl().c_str());
        manager->SetWorkMode(3);
        manager->SendGetConfigFileRequest(listener, kVersionList);
        HoldLayer();
    }

    void HoldLayer() {
        if (layer_) layer_->release();
        layer_ = dynamic_cast<LoadingLayerStandIn*>(Manager()->GetLayer());
        ASSERT_NE(layer_, nullptr);
        layer_->retain();
    }

    // One frame: the clock moves, the scheduler runs the service, then the flow.
    void Frame() {
        clock_.advanceMicros(frameMicros_);
        eng::FrameDriver::shared()->getScheduler()->update(frameMicros_ / 1e6f);
        ++frames_;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }

    // Frames until done() holds (true) or about 20 s have passed (false).
    bool RunUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            Frame();
        }
        return true;
    }
    bool RunUntilState(int state) {
        return RunUntil([&] { return Manager()->GetLoadingState() == state; });
    }
    // Until the flow has told its listener (or stopped without one).
    bool RunUntilFinished() {
        return RunUntil([&] { return Manager()->IsLoadingFinish(); });
    }

    // The local overall version, as the next launch reads it.
    int LocalOverallVersion() {
        int remote = 0, local = 0;
        service_->QueryVersionInfo("version", "version/remote/version.wvf", remote, local);
        return local;
    }

    // A new server on a new port with an empty request log.
    void NewServer() {
        server_->Stop();
        server_ = std::make_unique<ResTestServer>();
    }

    // Requests that reached the server for path (query ignored).
    size_t Count(const std::string& path) { return server_->CountFor(path); }
    std::vector<std::string> Targets() { return server_->Requests(); }

    packtest::LogCapture log_;
    TempDir dir_;
    std::string root_, assets_;
    ResService* service_ = nullptr;
    ScriptHost* host_ = nullptr;
    eng::HostShellBridge bridge_;
    eng::ManualClock clock_;
    CountingAppControl app_;
    std::unique_ptr<ResTestServer> server_ = std::make_unique<ResTestServer>();
    RecordingListener listener_;
    LoadingLayerStandIn* layer_ = nullptr;
    bool wifi_ = true;
    uint64_t frameMicros_ = 16667;
    int frames_ = 0;
    std::vector<std::string> exported_;
};

}  // namespace loadtest

// The configuration, the version lists, the application check and the packs.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/AppControl.h"
#include "app/CCLuaConfig.h"
#include "app/ClientApp.h"
#include "device/PlatFormAdapter.h"
#include "diag/Log.h"
#include "http/Endpoints.h"
#include "resource/PathTool.h"
#include "resource/RealPathInfo.h"
#include "resource/pack/RemoteVersionReader.h"
#include "resource/service/ResService.h"
#include "script/ConfigChunk.h"
#include "script/ScriptHost.h"
#include "update/LoadingListeners.h"
#include "update/LoadingManager.h"
#include "update/LoadingState.h"
#include "update/UpdateRequests.h"

namespace {

// StoreVersionList and VersionCheck look up the overall version under this path, and
// CheckDownloadsDone records it under the same text, so a change has to be made in both places.
constexpr const char* kOverallVersionPath = "version/remote/version.wvf";
// The minimum and the installed version are read under this one entry from two different lists,
// which is what makes them comparable.
constexpr const char* kMonitorPath = "/bin/android.monitor";

// The version of path in a version list file under root; 0 when the file or its entry is missing.
int ListedVersion(const std::string& file, const char* path) {
    RemoteVersionReader reader;
    if (!reader.Load(file)) return 0;
    RealPathInfo info;
    if (!MakeRealPathInfo(path, info)) return 0;
    int version = 0;
    // A failed query returns 0 whatever it may have left in version, so callers see one value for
    // "not listed".
    return reader.QueryVersion(info, version) ? version : 0;
}

// Writes bytes to path through a temporary file, so a failed write keeps the old file.
bool ReplaceFile(const std::string& path, const unsigned char* data, size_t len) {
    // fopen does not create directories, so the parent has to exist first.
    PathTool::CreateDirectories(PathTool::GetParentPath(path));
    // The temporary file sits beside the target, which keeps the rename within one directory and
    // so on one file system.
    const std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    bool ok = file && std::fwrite(data, 1, len, file) == len;
    // errno is saved at once, because the fclose below may overwrite it.
    const int error = ok ? 0 : errno;
    // Buffered bytes may reach the disk only on closing, so a full disk can first show up here.
    // The file is closed even after a failed write, and the rename waits for the close.
    if (file && std::fclose(file) != 0 && ok) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        // A saved code of 0 means that writing went well and fclose or rename failed, so the
        // current errno is the one to report.
        const int code = error ? error : errno;
        CCLog(1, "fwrite [%s] errno[%d] strerror[%s] ", path.c_str(), code, std::strerror(code));
        std::remove(temp.c_str());
    }
    return ok;
}

}  // namespace

// ---- remote configuration --------------------------------------------------

void CCLoadingManager::SendConfigRequest() {
    // Starts the run by asking for the configuration; the reply arrives in OnConfigFinish. The
    // early exits here use FinishSoon, while the reply handlers end with LoadingFinsh.
    SetState(LoadingState::kConfigRequested);
    EnterPhase(LoadingPhase::kConfig);
    if (config_cgi_.empty()) {
        SkipUpdate();
        return;
    }
    ResService* service = ResService::sharedResService();
    // A repeated run finds the thread already running and does not start it again.
    if (!service->IsHttpThreadRunning()) service->StartHttpThread(kDownloadThreads);

    const CCLuaConfig& luaConfig = CCLuaConfig::Shared();
    UpdateRequests::ConfigQuery query;
    query.ditch_name = luaConfig.ditchName;
    query.sdk_version = luaConfig.androidSdkVersion;
    query.client_type = kTargetPlatform;
    query.channel_id = PlatFormAdapter::sharedInstance()->getChannelId();
    query.platform_appid = PlatFormAdapter::sharedInstance()->getPlatformAppId();
    HttpRequestInfo request;
    if (!UpdateRequests::ConfigRequest(config_cgi_, query, request)) {
        CCLog(4, "OnConfigFinish error");
        SetState(LoadingState::kConfigFailed);
        FinishSoon();
        return;
    }
    auto* listener = new GetConfigHttpListner(run_);
    // A request the service cannot take comes back through the listener's Free as a failure.
    Track(service->AsyncHttpRequest(request, listener, false, nullptr, false, RES_HTTP_RETRY_3, ""));
}

// No update server: the packaged files are all there is.
void CCLoadingManager::SkipUpdate() {
    // The packs are registered before success is reported, since this path reaches none of the
    // later steps that would do it.
    setWorkConfig();
    CCLog(3, "update skipped: no config_url");
    SetState(LoadingState::kLoadingSuccess);
    FinishSoon();
}

void CCLoadingManager::OnConfigFinish(ResLoadInfo& info) {
    NoteResult(info.result);
    CCLog(4, "Key-Path  [OnConfigFinish]");
    if (info.result != RES_LOAD_SUCCESS) {
        CCLog(4, "OnConfigFinish error");
        SetState(LoadingState::kConfigFailed);
        LoadingFinsh();
        return;
    }
    ScriptHost* host = ScriptHost::GetSingleton();
    if (host->IsClosed()) {
        CCLog(4, "OnConfigFinish error");
        SetState(LoadingState::kConfigFailed);
        LoadingFinsh();
        return;
    }
    std::map<std::string, ConfigChunkValue> values;
    std::string error;
    const ConfigChunkResult result =
        RunConfigChunk(host->GetState(), info.data ? reinterpret_cast<const char*>(info.data) : "", info.data ? info.len : 0,
                       "MobileTable ", "MobileTable", kConfigChunkBudget, values, error);
    if (result != ConfigChunkResult::kOk) {
        CCLog(3, "MobileTable refused [%s] %s", ConfigChunkResultText(result), error.c_str());
        CCLog(4, "OnConfigFinish error");
        SetState(LoadingState::kConfigFailed);
        LoadingFinsh();
        return;
    }
    PublishConfigTable(host->GetState(), "MobileTable", values);
    mobile_ = ReadMobileConfig(values);
    PublishEndpoints();

    if (mobile_.android_is_violence != 0) {
        SetState(LoadingState::kForceUpdate);
        LoadingFinsh();
        return;
    }
    if (mobile_.android_is_tip != 0) ShowDialog(false, "remind_update");
    startBatchLoad(listener_, version_list_path_.c_str());
}

// Hands the configuration's endpoints to the service and the other modules.
void CCLoadingManager::PublishEndpoints() {
    ResService::sharedResService()->SetRemoteUrlPath(mobile_.res_root);
    SetDiffCgi(mobile_.update_cgi_url.c_str());
    SetDiffZipFileRoute(mobile_.diff_cgi.c_str());
    if (mobile_.open_yunce == 1) PlatFormAdapter::sharedInstance()->OpenYunce();
    LogConfig::g_error_http_url = mobile_.error_url;
    // The current set is read, changed and written back, so fields that are not assigned here keep
    // their values. The statistics address is the one that comes from settings_ and not from the
    // configuration.
    BackendEndpoints endpoints = GetBackendEndpoints();
    endpoints.resRoot = mobile_.res_root;
    endpoints.errorUrl = mobile_.error_url;
    endpoints.updateCgiUrl = mobile_.update_cgi_url;
    endpoints.diffCgi = mobile_.diff_cgi;
    endpoints.logUploadUrl = mobile_.upLoad_clientLog_rul;
    endpoints.platUrl = mobile_.plat_url;
    endpoints.statisticsUrl = settings_.statistics_url;
    SetBackendEndpoints(endpoints);
}

// ---- remote version list ---------------------------------------------------

void CCLoadingManager::startBatchLoad(ILoadFinishListner* listener, const char* versionListPath) {
    CCLog(4, "Key-Path  [startBatchLoad]");
    // The object owns its listener: a different one replaces it and the old one is freed. Without
    // the comparison, passing the same pointer would free a listener that is still in use.
    if (listener != listener_) {
        if (listener_) listener_->Free();
        listener_ = listener;
    }
    version_list_path_ = versionListPath ? versionListPath : "";
    SetState(LoadingState::kVersionRequested);
    EnterPhase(LoadingPhase::kVersion);
    HttpRequestInfo request;
    if (!UpdateRequests::VersionListRequest(diff_cgi_, version_list_path_, request)) {
        SetState(LoadingState::kVersionFailed);
        LoadingFinsh();
        CCLog(4, "get version file error");
        return;
    }
    auto* fileListener = new VersionFileListner(run_);
    Track(ResService::sharedResService()->AsyncHttpRequest(request, fileListener, false, nullptr, false,
                                                          RES_HTTP_RETRY_3, ""));
}

void CCLoadingManager::OnAsyncLoadVersionFinsh(ResLoadInfo& info) {
    NoteResult(info.result);
    CCLog(4, "Key-Path  [LoadVersionFinsh] Result[%d] ", info.result);
    if (info.result != RES_LOAD_SUCCESS || !StoreVersionList(info)) {
        SetState(LoadingState::kVersionFailed);
        LoadingFinsh();
        CCLog(4, "get version file error");
        return;
    }
    ResService* service = ResService::sharedResService();
    // A pack registered before only reloads its version list.
    service->AddRawFilePack("/version/remote", "version");
    std::vector<RealPathInfo> outdated;
    if (!service->CheckNeedUpdateFiles("version", outdated)) {
        SetState(LoadingState::kVersionFailed);
        LoadingFinsh();
        CCLog(4, "get version file error");
        return;
    }
    std::vector<std::string> lists;
    BaseFilePack* versionPack = service->GetFilePack("version");
    for (const RealPathInfo& file : outdated) {
        if (std::strstr(file.path, "version.wvf")) continue;
        // Only the packs' own lists come this way: any other file the list names
        // would land in its pack past the difference list and its digests.
        if (service->FindExpectFilePack(file) != versionPack) {
            CCLog(3, "version list names a file outside the version pack [%s]", file.path);
            continue;
        }
        lists.emplace_back(file.path);
    }
    if (!lists.empty()) {
        RequestPackLists(lists);
        return;
    }
    // Registered before the checks: opening a pack is what finds one that lost its files.
    setWorkConfig();
    if (!MiniVersionCheck()) {
        LoadingFinsh();
        return;
    }
    if (VersionCheck()) {
        SetState(LoadingState::kUpToDateDelay);
        EnterPhase(LoadingPhase::kDownload);
        // Completions arrive before the flow's update in a frame; that frame does not count.
        counters_.delay_frames = -1;
        CCLog(4, "OnAsyncLoadVersionFinsh  set m_deleay_finsh_flag true");
        return;
    }
    SendGetDiffRequest();
}

// The reply replaces the stored list only when it is a sound version list that
// names its own version: anything else would read as "nothing listed", which
// the checks below would take for up to date.
bool CCLoadingManager::StoreVersionList(const ResLoadInfo& info) {
    // The reply is parsed from memory before the disk is touched, so a damaged one leaves the
    // stored list as it was.
    RemoteVersionReader reader;
    if (!info.data || !reader.Parse(info.data, info.len, "version.wvf")) return false;
    RealPathInfo self;
    int listed = 0;
    // A listed version of 0 is refused like a missing entry, because 0 is also what a failed
    // lookup leaves in listed.
    if (!MakeRealPathInfo(kOverallVersionPath, self) || !reader.QueryVersion(self, listed) || listed == 0) {
        CCLog(3, "version list does not name its own version");
        return false;
    }
    // The state is set ahead of the write. When ReplaceFile fails, the false result makes the
    // caller change it to kVersionFailed.
    SetState(LoadingState::kVersionStored);
    return ReplaceFile(PathTool::CombinePath(GameRoot(), version_list_path_), info.data, info.len);
}

// ---- per-pack version lists ------------------------------------------------

void CCLoadingManager::RequestPackLists(const std::vector<std::string>& paths) {
    // The counters are set before the first request, because onResWVFLoadFinish compares against
    // them. The list must not be empty: with no request there would be no completion to carry the
    // run on.
    counters_.wvf_count = static_cast<int>(paths.size());
    counters_.wvf_done = 0;
    counters_.wvf_succeeded = 0;
    ResService* service = ResService::sharedResService();
    for (size_t i = 0; i < paths.size(); ++i) {
        auto* listener = new LoadWFRListner(run_, static_cast<int>(i));
        Track(service->RequestAsyncLoad(paths[i].c_str(), listener, kVersionListPriority, RES_REQUEST_PACK_OR_HTTP,
                                        RES_HTTP_RETRY_6, ""));
    }
}

void CCLoadingManager::onResWVFLoadFinish(int index, ResLoadInfo& info) {
    NoteResult(info.result);
    CCLog(4, "Key-Path  [WVFLoadFinish  %s  result  %d]", info.path_info.path, info.result);
    ++counters_.wvf_done;
    if (info.result == RES_LOAD_SUCCESS) ++counters_.wvf_succeeded;
    if (info.result == RES_LOAD_STORE_FAILED) counters_.storage_full = true;
    if (counters_.wvf_done < counters_.wvf_count) return;
    if (counters_.wvf_succeeded < counters_.wvf_count) {
        // The run ends here; the foreground retry runs it again.
        SetState(LoadingState::kPackListsFailed);
        LoadingFinsh();
        return;
    }
    SetState(LoadingState::kPackListsDone);
    setWorkConfig();
    if (!MiniVersionCheck()) {
        LoadingFinsh();
        return;
    }
    if (VersionCheck()) {
        CCLog(4, "versino error local version[%d] remote_version[%d]", counters_.local_version,
              counters_.remote_version);
        SetState(LoadingState::kLoadingSuccess);
        LoadingFinsh();
        return;
    }
    SendGetDiffRequest();
}

// ---- version checks -------------------------------------------------

bool CCLoadingManager::MiniVersionCheck() {
    // Development mode passes without reading a list, so the three version counters and the state
    // stay as they are.
    if (work_mode_ == kWorkDevelop) return true;
    const std::string root = GameRoot();
    // This list lies in the directory registered as the version pack, so the check runs after
    // outdated lists there have been fetched.
    const std::string minList = PathTool::CombinePath(root, "version/remote/min_demo.wvf");
    const std::string installedList = PathTool::CombinePath(root, "demo.wvf");
    counters_.min_version = ListedVersion(minList, kMonitorPath);
    counters_.tips_version = ListedVersion(minList, "/bin/android.monitor_tips");
    counters_.installed_version = ListedVersion(installedList, kMonitorPath);
    CCLog(4, "Key-Path mini_version[%d]  local_version[%d]  [%d]  \n", counters_.min_version,
          counters_.installed_version, gRevision);
    // With a minimum of 10 and a tips version of 12, an installed 9 fails, 11 passes with the
    // reminder and 12 passes silently. A missing installed entry reads as 0 and so fails against
    // any positive minimum.
    if (counters_.installed_version < counters_.min_version) {
        CCLog(4, "MiniVersionCheck Check Fail ");
        SetState(LoadingState::kAppVersionTooOld);
        return false;
    }
    if (counters_.installed_version < counters_.tips_version) {
        CCLog(4, "[Key-Path] find new verson m_local_exe_version [%d] m_tips_exe_verion %d",
              counters_.installed_version, counters_.tips_version);
        ShowDialog(false, "remind_update");
    }
    SetState(LoadingState::kAppVersionOk);
    return true;
}

bool CCLoadingManager::VersionCheck() {
    int remote = 0, local = 0;
    ResService* service = ResService::sharedResService();
    service->QueryVersionInfo("version", kOverallVersionPath, remote, local);
    counters_.remote_version = remote;
    CCLog(4, "Verson Check m_remote_version [%d]  m_loacal_version[ %d]", remote, local);
    // A pack that lost its files needs the whole list, whatever version the root claims.
    for (const std::string& name : service->PacksAwaitingRefill()) {
        CCLog(4, "Verson Check pack [%s] lost its files: local version taken as 0", name.c_str());
        local = 0;
    }
    counters_.local_version = local;
    if (mobile_.cdn_rewrite == 1) {
        char root[1024];
        std::snprintf(root, sizeof root, "%s%s%d/", mobile_.res_root.c_str(), "mobileclient_version_", remote);
        service->SetRemoteUrlPath(root);
    }
    return local == remote;
}

// ---- packs -----------------------------------------------------------------

void CCLoadingManager::setWorkConfig() {
    // The work mode picks the kind of pack, while the names "media" and "default" stay the same,
    // so a lookup by name does not depend on the mode. Several roots share one string, separated
    // by "|".
    CCLog(4, "Key-Path  [setWorkConfig]");
    ResService* service = ResService::sharedResService();
    const char* mediaRoots = "/assets/media|/assets/mediaext|/map|";
    const char* defaultRoots = "/assets/default|/assets/uidata|/assets/ui|/extensions";
    switch (work_mode_) {
        case kWorkDevelop:
            service->AddDevelopFilePack(mediaRoots, "media");
            service->AddDevelopFilePack(defaultRoots, "default");
            break;
        case kWorkLooseFiles:
            service->AddRawFilePack(mediaRoots, "media");
            service->AddRawFilePack(defaultRoots, "default");
            break;
        default:
            service->AddSqliteFilePack(mediaRoots, "media");
            service->AddSqliteFilePack(defaultRoots, "default");
            break;
    }
    // The script pack is a raw file pack in every mode, so it stands outside the switch.
    service->AddRawFilePack("/scriptspak", "bin");
    setLoadingWorkConfig();
}

void CCLoadingManager::setLoadingWorkConfig() {
    CCLog(4, "Key-Path  [setLoadingWorkConfig]");
    ResService* service = ResService::sharedResService();
    // Only development mode differs here; loose files and the default mode both use a raw pack.
    // Roots and name are the same in both branches and should be changed together.
    if (work_mode_ == kWorkDevelop) {
        service->AddDevelopFilePack("/platform|/res|/%tmp%", "raw_media");
    } else {
        service->AddRawFilePack("/platform|/res|/%tmp%", "raw_media");
    }
}

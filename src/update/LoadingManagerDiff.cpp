// The difference name, the difference list and the downloads it names.
#include <algorithm>
#include <map>
#include <set>

#include "app/AppControl.h"
#include "diag/Log.h"
#include "resource/PathTool.h"
#include "resource/service/ResService.h"
#include "update/DiffNameReply.h"
#include "update/LoadingListeners.h"
#include "update/LoadingManager.h"
#include "update/LoadingState.h"
#include "update/UpdateRequests.h"

namespace {

constexpr int kLayout2 = 2;

// Expects the extension without its dot. The answer only decides whether IssueDownloads logs a
// warning; it does not hold a file back.
bool IsCodeFile(const std::string& path) {
    const std::string ext = PathTool::GetFileExtName(path);
    return ext == "pak" || ext == "lua";
}

}  // namespace

// ---- difference name -------------------------------------------------------

void CCLoadingManager::SendGetDiffRequest() {
    CCLog(4, "Key-Path  [SendGetDiffRequest] ");
    EnterPhase(LoadingPhase::kDiff);
    // Equal versions, say 120 and 120, mean there is no difference to ask for, so the run ends as
    // a success without a request.
    if (counters_.local_version == counters_.remote_version) {
        CCLog(4, " loading error version  local version[%d] remote_version[%d]", counters_.local_version,
              counters_.remote_version);
        SetState(LoadingState::kLoadingSuccess);
        LoadingFinsh();
        return;
    }
    updateLoadingState("get_diff_name_begin");
    CCLog(4, "query  version  local version[%d] remote_version[%d]", counters_.local_version,
          counters_.remote_version);
    HttpRequestInfo request;
    if (!UpdateRequests::DiffNameRequest(update_cgi_, counters_.remote_version, counters_.local_version, request)) {
        CCLog(4, "GetdiffentName error");
        // No request went out, so no completion will come; without ending here the run would stay
        // in this phase for good.
        SetState(LoadingState::kDiffNameFailed);
        LoadingFinsh();
        return;
    }
    // The listener carries the run number, so a reply that comes after a new run has begun can be
    // told apart by IsCurrentRun.
    auto* listener = new GetFileNameHttpListner(run_);
    // Recorded so that AbandonRequests can abort it when the run ends first.
    Track(ResService::sharedResService()->AsyncHttpRequest(request, listener, false, nullptr, false,
                                                          RES_HTTP_RETRY_3, ""));
}

void CCLoadingManager::OnDiffNameFinish(ResLoadInfo& info) {
    NoteResult(info.result);
    CCLog(4, "Key-Path  [GetdiffentNameFinish]");
    DiffNameReply reply;
    // Data and length are checked before parsing, so an empty body counts as no reply and reply
    // keeps its initial values.
    const bool parsed = info.result == RES_LOAD_SUCCESS && info.data && info.len > 0 &&
                        ParseDiffNameReply(reinterpret_cast<const char*>(info.data), info.len, reply);
    std::string name;
    if (parsed && reply.has_code && reply.code == 0 && reply.has_msg) {
        // Also serves as the success flag for the test below: a failed transfer, a missing field
        // or a code other than 0 leaves state_ unchanged and leads to the failure branch.
        SetState(LoadingState::kDiffNameReceived);
        name = reply.msg;
        if (settings_.diff_list_version == kLayout2) {
            name = ToLayout2Name(name);
            CCLog(4, "strMsg   m_diff_list_version %d  replaceAll  :%s", settings_.diff_list_version, name.c_str());
        } else {
            CCLog(4, "strMsg   m_diff_list_version %d  not  :%s", settings_.diff_list_version, name.c_str());
        }
    }
    CCLog(4, "resLoadInfo.load_result %d iRetCode %u  strMsg %s", info.result,
          static_cast<unsigned>(reply.has_code ? reply.code : 0), name.c_str());
    HttpRequestInfo request;
    // The name goes into a URL, so only a plain file name is taken.
    if (state_ != LoadingState::kDiffNameReceived || !IsSafeDiffListName(name) ||
        !UpdateRequests::DiffListRequest(diff_cgi_, name, request)) {
        CCLog(4, "GetdiffentName error");
        // Replaces kDiffNameReceived when the reply was good but its name or the request built
        // from it was refused.
        SetState(LoadingState::kDiffNameFailed);
        LoadingFinsh();
        return;
    }
    // The phase stays kDiff for this second request, so the bar goes on creeping instead of
    // starting its band again.
    auto* listener = new DifferenceFileListner(run_);
    Track(ResService::sharedResService()->AsyncHttpRequest(request, listener, false, nullptr, false,
                                                          RES_HTTP_RETRY_3, ""));
}

// ---- difference list ------------------------------------------------------

void CCLoadingManager::OnDiffFinish(ResLoadInfo& info) {
    NoteResult(info.result);
    CCLog(4, "Key-Path  [LoadDiffFinish]");
    updateLoadingState("get_diff_finish_success");
    if (info.result != RES_LOAD_SUCCESS || !info.data) {
        CCLog(4, "Get dfffer_file fail");
        SetState(LoadingState::kDiffListFailed);
        LoadingFinsh();
        return;
    }
    if (!DecodeDiffList(info)) {
        SetState(LoadingState::kDiffListFailed);
        LoadingFinsh();
        return;
    }
    updateLoadingState("get_diff_files_begin");
    // Set only after DecodeDiffList has filled the download list and the counts. No file is
    // requested here: the next update() sees this state and issues the first ones.
    SetState(LoadingState::kDownloadingRequired);
    EnterPhase(LoadingPhase::kDownload);
}

bool CCLoadingManager::DecodeDiffList(const ResLoadInfo& info) {
    // Any setting other than 2 is read as layout 1, so 0 and 3 both give 1.
    const int layout = settings_.diff_list_version == kLayout2 ? kLayout2 : 1;
    DiffList::Header header;
    if (!DiffList::ReadHeader(info.data, info.len, header)) {
        CCLog(1, "difference list header short [%u]", info.len);
        return false;
    }
    // The magic is compared for layout 2 only; a layout 1 list goes on to decoding without this
    // test.
    if (layout == kLayout2 && header.magic != DiffList::kLayout2Magic) {
        CCLog(1, "file_header.fourcc != WINCLIENT_SCRIPT_FILE");
        return false;
    }
    ResService* service = ResService::sharedResService();
    service->ResetCalculateData();

    LoadingLapTimer timer;
    std::vector<LoadingFileInfo> files;
    const DiffList::Error error = DiffList::Decode(info.data, info.len, layout, settings_.diff_list_key, files);
    if (error != DiffList::Error::kOk) {
        CCLog(1, "difference list inflate error [%s]", DiffList::ErrorText(error));
        return false;
    }
    // The list is read as it is decoded: the read time includes the decoding.
    service->DiffentSourceInfoClean();
    // The map points into files, so files must not grow or be destroyed while it is in use;
    // BuildDownloadList finishes with it before this method returns.
    std::map<std::string, const LoadingFileInfo*> byPath;
    std::set<std::string> paths;
    for (const LoadingFileInfo& file : files) {
        // emplace refuses a path already present. If a path is listed with size 10 and again with
        // size 20, the record with 10 is kept and the other reaches neither the service nor the
        // set.
        if (!byPath.emplace(file.path, &file).second) continue;  // the first record of a path counts
        service->AddDiffSouceInfo({file.priority, file.size, file.path, file.md5});
        paths.insert(file.path);
    }
    CCLog(4, "XMemFileReadOnly %u", timer.Lap());
    BuildDownloadList(byPath, paths, timer);
    return true;
}

void CCLoadingManager::BuildDownloadList(const std::map<std::string, const LoadingFileInfo*>& byPath,
                                         const std::set<std::string>& paths, LoadingLapTimer& timer) {
    ResService* service = ResService::sharedResService();

    updateLoadingState("bath_ensure_file_list");
    std::vector<std::string> needed;
    // The service picks from the listed paths those that must be fetched; files it leaves out are
    // counted nowhere below, so the sizes cover real downloads only.
    service->BathEnsureFileList(paths, needed);
    CCLog(4, "BathEnsureFileList %u", timer.Lap());

    updateLoadingState("file_list_loop_sort");
    downloads_.clear();
    double totalBytes = 0, requiredBytes = 0;
    for (const std::string& path : needed) {
        auto found = byPath.find(path);
        // A path without a record has no size, priority or md5 to work with and is passed over.
        if (found == byPath.end()) continue;
        const LoadingFileInfo& file = *found->second;
        // A copy, because the record behind the pointer goes away with the decoded list while
        // downloads_ lasts for the run.
        downloads_.push_back(file);
        totalBytes += file.size;
        // Priority 0 means required, anything else optional. A 1536-byte file of priority 0 and a
        // 512-byte one of priority 3 give a total of 2 KB, of which 1.5 KB are required.
        if (file.priority == 0) {
            ++counters_.required_count;
            requiredBytes += file.size;
        } else {
            ++counters_.optional_count;
        }
    }
    CCLog(4, "loop %u", timer.Lap());
    counters_.total_size_kb = totalBytes / 1024;
    counters_.required_size_kb = requiredBytes / 1024;
    // IssueDownloads relies on this order, as it stops at the first optional file it meets.
    // Priorities 3, 0, 3, 0 become 0, 0, 3, 3, and files of equal priority keep the order the
    // service gave them.
    std::stable_sort(downloads_.begin(), downloads_.end(),
                     [](const LoadingFileInfo& a, const LoadingFileInfo& b) { return a.priority < b.priority; });
    if (!downloads_.empty()) {
        if (AppControl* app = AppControl::Get()) app->DisableAutoConnect();
    }
    CCLog(4, "sort %u", timer.Lap());
}

// ---- downloading ----------------------------------------------------------

void CCLoadingManager::IssueDownloads() {
    // The optional files wait for the game to be entered: on a mobile connection
    // the player's choice is also the consent to download in the background.
    if (state_ == LoadingState::kMustLoadinSuccess && listener_) return;
    ResService* service = ResService::sharedResService();
    // Fills the free slots each frame: with a limit of 5 and three in flight, two more requests go
    // out.
    while (counters_.in_flight < in_flight_limit_ && counters_.next_index < downloads_.size()) {
        const LoadingFileInfo& file = downloads_[counters_.next_index];
        // Required files first: optional ones wait until the game may be entered.
        if (state_ == LoadingState::kDownloadingRequired && file.priority != 0) break;
        // Both counters move before the request is made, so a completion arriving during the call
        // would already find its file counted.
        ++counters_.next_index;
        ++counters_.in_flight;
        // Only a warning; the file is requested all the same, with an empty md5.
        if (file.md5.empty() && settings_.diff_list_version == kLayout2 && IsCodeFile(file.path)) {
            CCLog(3, "code file without md5 [%s]", file.path.c_str());
        }
        auto* listener = new LoaderResListner(run_, file.priority);
        // Clamped before narrowing, because 70000 would otherwise wrap to 4464; it becomes 65535
        // instead.
        const unsigned short priority = static_cast<unsigned short>(std::clamp(file.priority, 0, 65535));
        Track(service->RequestAsyncLoad(file.path.c_str(), listener, priority, RES_REQUEST_PACK_OR_HTTP,
                                        RES_HTTP_RETRY_6, file.md5));
    }
}

void CCLoadingManager::OnDiffFileFinish(int priority, ResLoadInfo& info) {
    NoteResult(info.result);
    // Frees the slot whether the file succeeded or not; the test keeps the count from going below
    // 0.
    if (counters_.in_flight > 0) --counters_.in_flight;
    const bool ok = info.result == RES_LOAD_SUCCESS;
    if (priority == 0) {
        // Done counts failures as well, so one failed file does not keep CheckDownloadsDone
        // waiting.
        ++counters_.required_done;
        if (ok) ++counters_.required_succeeded;
    } else {
        ++counters_.optional_done;
        if (ok) ++counters_.optional_succeeded;
    }
    // Stays set for the rest of the run and makes ShowFinishText blame full storage rather than
    // the connection.
    if (info.result == RES_LOAD_STORE_FAILED) counters_.storage_full = true;
    if (!ok) CCLog(4, "onResLoadFinish  %s error", info.path_info.path);
}

void CCLoadingManager::CheckDownloadsDone() {
    if (state_ == LoadingState::kDownloadingRequired) {
        // A failure is not reported until each required file has come back: with ten files, nine
        // successes and one failure, the run fails only at the tenth. With none required, 0 of 0
        // passes at the first frame.
        if (counters_.required_done < counters_.required_count) return;
        if (counters_.required_succeeded == counters_.required_count) {
            CCLog(4, "[Key-Path]   LS_MUST_LOADIN_SUCCESS m_must_update_count[%d]  m_must_update_success_count[%d]",
                  counters_.required_count, counters_.required_succeeded);
            updateLoadingState("must_loadin_success");
            // Must precede LoadingFinsh, which reads state_ to choose between entering the game
            // and ending the run.
            SetState(LoadingState::kMustLoadinSuccess);
        } else {
            SetState(LoadingState::kRequiredFailed);
        }
        LoadingFinsh();
        return;
    }
    // While the listener is held, the player has not entered the game yet and the optional files
    // have not been started.
    if (state_ != LoadingState::kMustLoadinSuccess || listener_) return;
    if (counters_.optional_done < counters_.optional_count) return;
    if (counters_.optional_succeeded == counters_.optional_count) {
        CCLog(4, "[Key-Path]  LS_MUST_LOADIN_SUCCESS  UpdateVersionInfo  m_remote_version %d     m_loacal_version %d ",
              counters_.remote_version, counters_.local_version);
        // The local version is raised only when the optional files are in too. After a failure it
        // stays behind the remote one, so a later run finds the versions unequal and asks for the
        // difference again.
        int version = counters_.remote_version, unused = 0;
        ResService* service = ResService::sharedResService();
        // A version that cannot be written is logged and RefillsDone is skipped, but the run still
        // ends as a success.
        if (!service->UpdateVersionInfo("version", "version/remote/version.wvf", version, unused))
            CCLog(3, "local overall version not written [%d]", version);
        else
            service->RefillsDone();
        SetState(LoadingState::kLoadingSuccess);
    } else {
        // The listener was told true when the game was entered, so this failure shows only in the
        // state, the screen text and the log.
        SetState(LoadingState::kOptionalFailed);
    }
    LoadingFinsh();
}

/*
 * Runs one update at a time as a state machine: state_ decides what update() does each frame,
 * while phase_ only picks the band and text of the progress bar. A run begins by dropping the
 * requests of the previous one and taking a listener; release steps and downloads then advance
 * from the frame, and completions move the state in between. Each outcome passes through
 * LoadingFinsh, which tells the listener and calls Stop, except that with the required files in,
 * the run stays alive for the optional ones. Start has to attach the frame update first, since a
 * run does not advance without it.
 */
#include "update/LoadingManager.h"

#include <cstdio>

#include "app/AppBase.h"
#include "app/CCLuaConfig.h"
#include "app/ClientApp.h"
#include "device/PlatFormAdapter.h"
#include "device/ShellCall.h"
#include "diag/Log.h"
#include "eng/Application.h"
#include "eng/Clock.h"
#include "eng/Node.h"
#include "resource/PathTool.h"
#include "resource/XFileHelper.h"
#include "particle/ParticleDataManager.h"
#include "resource/service/ResService.h"
#include "script/ScriptHost.h"
#include "update/LoadingLayer.h"
#include "update/LoadingState.h"
#include "update/PackageRelease.h"
#include "update/StepReport.h"

namespace {
constexpr eng::Color3B kErrorColour{200, 0, 0};
constexpr eng::Color3B kNoticeColour{92, 229, 58};
constexpr int kBold = 700;

CCLoadingManager* g_manager = nullptr;

// Whole milliseconds; the division drops the rest, so 1999 microseconds give 1.
uint64_t NowMs() {
    return eng::Clock::get().nowMicros() / 1000;
}

}  // namespace

ILoadingFlow* ILoadingFlow::Shared() {
    return CCLoadingManager::sharedLoadingManager();
}

void ILoadingFlow::Release() {
    CCLoadingManager::ReleaseShared();
}

CCLoadingManager* CCLoadingManager::sharedLoadingManager() {
    if (!g_manager) g_manager = new CCLoadingManager();
    return g_manager;
}

CCLoadingManager* CCLoadingManager::Existing() {
    return g_manager;
}

void CCLoadingManager::ReleaseShared() {
    // Kept in a local so that the global is already null while the destructor runs; a second call
    // finds null and does nothing.
    CCLoadingManager* manager = g_manager;
    // Completions still on their way find no manager and are dropped.
    g_manager = nullptr;
    if (manager) manager->release();
}

// BeginRun reads the tips and settings again, so the values loaded here only serve until the first
// run.
CCLoadingManager::CCLoadingManager() {
    ScriptHost* host = ScriptHost::Existing();
    tips_.Load(host);
    settings_ = ReadLoadingSettings(host);
}

// Cleans up without going through Stop: a listener still held is freed but gets no
// batchLoadFinish.
CCLoadingManager::~CCLoadingManager() {
    // The run number moves before the aborts, so a completion that checks IsCurrentRun no longer
    // matches.
    ++run_;
    // Existing() rather than the creating accessor, so that teardown does not bring a service to
    // life just to abort nothing.
    if (ResService* service = ResService::Existing()) {
        for (uint64_t id : outstanding_) service->AbortAsyncLoad(id);
    }
    outstanding_.clear();
    if (listener_) listener_->Free();
    listener_ = nullptr;
    slot_.Unschedule(this);
    if (layer_) layer_->AsLayer()->release();
    layer_ = nullptr;
}

// ---- lifecycle ----------------------------------------------------------------

void CCLoadingManager::SetWorkMode(int mode) {
    CCLog(4, "CCLoadingManager::SetWorkMode  %d", mode);
    work_mode_ = mode;
    ResService* service = ResService::sharedResService();
    // Loose files and packed mode share the raw pack; only development mode registers differently.
    if (work_mode_ == kWorkDevelop) {
        service->AddDevelopFilePack("/platform|/res|/%tmp%", "raw_media");
    } else {
        service->AddRawFilePack("/platform|/res|/%tmp%", "raw_media");
    }
}

void CCLoadingManager::Start() {
    failed_result_ = 0;
    slot_.Schedule(this, 0);
    ResService* service = ResService::sharedResService();
    // Tested first, so that calling Start again does not launch a second set of threads.
    if (!service->IsHttpThreadRunning()) service->StartHttpThread(kDownloadThreads);
    // The base for the splash time that update() measures before it removes the logo.
    start_ms_ = NowMs();
    logo_removed_ = false;
    in_flight_limit_ = kInFlightWaiting;
    finished_ = false;
    // Read once and kept: the size the bar measures against, the tips and the choice to enter the
    // game without asking all use this value, so they agree even if the connection changes during
    // the run.
    wifi_ = shell::CallBool(shell::kEngineHelper, "isWifiConnected", shell::kSigBool);
    CCLog(4, "[KeyPath] isWifiConnected [%d]", wifi_ ? 1 : 0);
}

void CCLoadingManager::Stop() {
    CCLog(4, "[keypath] CCLoadingManager::Stop");
    AbandonRequests();
    ResService* service = ResService::sharedResService();
    // A listener still held is freed without batchLoadFinish, so a run stopped from outside
    // reports no outcome to it.
    if (listener_) listener_->Free();
    listener_ = nullptr;

    counters_ = Counters();
    downloads_.clear();
    // The endpoints go with the run; a later run finds them empty until they are set again.
    config_cgi_.clear();
    update_cgi_.clear();
    diff_cgi_.clear();
    release_steps_left_ = 0;
    release_steps_done_ = 0;
    phase_frames_ = 0;
    // From here update() stops after its logo check, and another LoadingFinsh returns at once.
    flow_ended_ = true;

    slot_.Unschedule(this);
    // The screen stays where the application put it (it shows the last text);
    // the next run gets a new one.
    if (layer_) layer_->AsLayer()->release();
    layer_ = nullptr;
    // Only the field goes back to packed; packs that SetWorkMode registered are not touched here.
    work_mode_ = kWorkPacked;

    service->StopResourceLoad();
    service->StopHttpThread();
    service->StopHttpProprityThread();
    // This is what IsLoadingFinish answers. It is set after failures too, so true means ended, not
    // succeeded.
    finished_ = true;
    // The loading screen's effects were cached as templates; they go with it.
    if (CCParticleDataManager* particles = CCParticleDataManager::Existing()) particles->DestoryAllTemplateSystem();
}

void CCLoadingManager::SetConfigCGI(const char* url) {
    config_cgi_ = url ? url : "";
}

// The caller gets no reference of its own: the manager's retain lasts until Stop or destruction,
// so whoever shows the layer longer must hold it as well.
eng::Layer* CCLoadingManager::GetLoadingLayer() {
    EnsureLayer();
    return layer_->AsLayer();
}

void CCLoadingManager::EnsureLayer() {
    if (layer_) return;
    layer_ = CreateLoadingLayer();
    // Balanced by the release in Stop or in the destructor.
    layer_->AsLayer()->retain();
    shown_tip_.clear();
    // Out-of-range start values make the comparisons in ShowProgress differ the first time, so a
    // new screen gets its slider and byte count even when nothing has moved yet.
    shown_slider_ = -1;
    shown_bytes_ = UINT64_MAX;
    tip_pinned_ = false;
}

void CCLoadingManager::AbandonRequests() {
    // Everything still on its way belongs to the run that ends here: its callers
    // are aborted, and what reaches a listener anyway finds a newer run.
    ++run_;
    ResService* service = ResService::sharedResService();
    for (uint64_t id : outstanding_) service->AbortAsyncLoad(id);
    outstanding_.clear();
}

void CCLoadingManager::BeginRun(ILoadFinishListner* listener, const char* versionListPath) {
    // Must come before the counters are reset, or a late completion of the old run would be
    // counted in the new one.
    AbandonRequests();
    mobile_ = MobileConfig();
    // The manager owns the listener until it is notified or freed. The comparison matters when the
    // same object is passed again: freeing it here would leave listener_ pointing at a dead
    // object.
    if (listener_ && listener_ != listener) listener_->Free();
    listener_ = listener;
    version_list_path_ = versionListPath ? versionListPath : "";
    ScriptHost* host = ScriptHost::Existing();
    tips_.Load(host);
    settings_ = ReadLoadingSettings(host);
    counters_ = Counters();
    downloads_.clear();
    // The bar creeps from the start of its band again, even where the new run
    // begins in the phase the old one ended in.
    phase_frames_ = 0;
    flow_ended_ = false;
    finish_next_frame_ = false;
    finished_ = false;
    EnsureLayer();
    // Needed besides EnsureLayer, which returns early when a layer exists and would leave the last
    // finish text pinned over the new run's progress.
    tip_pinned_ = false;
}

void CCLoadingManager::BeginWithFileRelease(ILoadFinishListner* listener, const char* versionListPath) {
    CCLog(4, "Key-Path  [BeginWithFileRelease]");
    BeginRun(listener, versionListPath);
    release_steps_done_ = 0;
    // With the marker present no steps are left, and the first frame goes straight through
    // StepRelease to FinishRelease.
    release_steps_left_ = XFileHelper::IsDirectory(ReleaseMarker()) ? 0 : PackageRelease::kStepCount;
    // Remembers whether there was work to do, because the count of steps left is 0 at the end in
    // both cases.
    release_queued_ = release_steps_left_ > 0;
    CCLog(4, "Begin File Release Time=%d", static_cast<int>(NowMs()));
    EnterPhase(LoadingPhase::kRelease);
    SetState(LoadingState::kReleasing);
}

void CCLoadingManager::SendGetConfigFileRequest(ILoadFinishListner* listener, const char* versionListPath) {
    BeginRun(listener, versionListPath);
    // The application is still setting the run up: an end found right away is told at the next frame.
    starting_run_ = true;
    SendConfigRequest();
    starting_run_ = false;
}

// Ending at once would run Stop inside the starting call, and the layer and endpoints would be
// gone before that call returned to the application.
void CCLoadingManager::FinishSoon() {
    if (starting_run_) {
        finish_next_frame_ = true;
    } else {
        LoadingFinsh();
    }
}

void CCLoadingManager::SetState(int state) {
    state_ = state;
}

void CCLoadingManager::EnterPhase(LoadingPhase phase) {
    // Entering the current phase again keeps its frame count, so the creeping bar does not jump
    // back.
    if (phase != phase_) phase_frames_ = 0;
    phase_ = phase;
}

// The directory named by the build revision: the packaged files of this revision are out.
std::string CCLoadingManager::ReleaseMarker() const {
    // Revision 1234 gives a path ending in /version/1234, so a new revision finds no marker and
    // releases its files again.
    return PathTool::CombinePath(GameRoot(), "/version/" + std::to_string(gRevision));
}

std::string CCLoadingManager::GameRoot() const {
    return ResService::sharedResService()->GetGameRootPath();
}

bool CCLoadingManager::Export(const char* path, bool overwrite) {
    // The cast gives null when there is no application object or it is not an AppBase; the shell
    // then does the copy.
    if (auto* app = dynamic_cast<AppBase*>(eng::Application::sharedApplication())) {
        return app->exportResourceFile(path, overwrite);
    }
    // The signature takes a string and a boolean and returns a boolean. A null path is turned into
    // an empty one, as a std::string must not be built from null.
    return shell::CallBool(shell::kEngineHelper, "exportResourceFile", "(Ljava/lang/String;Z)Z",
                           {std::string(path ? path : ""), overwrite});
}

bool CCLoadingManager::Track(uint64_t id) {
    // An id of 0 is never stored, so the abort loops do not pass it to the service.
    if (id == 0) return false;
    outstanding_.insert(id);
    return true;
}

// Only sends a report; state_ is not touched, in spite of the name.
void CCLoadingManager::updateLoadingState(const char* step) {
    StepReport::Send(settings_.statistics_url, CCLuaConfig::Shared().ditchName, step ? step : "");
}

// ---- release ------------------------------------------------------------------

void CCLoadingManager::StepRelease() {
    // One step per frame, so the screen can be redrawn between steps. If there were three steps,
    // frames one and two would return below and the third would go on to FinishRelease in the same
    // frame.
    if (release_steps_left_ > 0) {
        PackageRelease::RunStep(release_steps_done_, GameRoot(),
                                [this](const char* path, bool overwrite) { return Export(path, overwrite); });
        ++release_steps_done_;
        --release_steps_left_;
        if (release_steps_left_ > 0) return;
    }
    FinishRelease();
}

void CCLoadingManager::FinishRelease() {
    if (!release_queued_) {
        // Released at an earlier launch of this revision: straight to the configuration.
        SetState(LoadingState::kReleased);
        updateLoadingState("config_file_begin");
        SendConfigRequest();
        return;
    }
    // Marked only now: a release cut short runs again at the next launch.
    const std::string marker = ReleaseMarker();
    // A marker that cannot be created does not stop the flow; the cost is that the release runs
    // again at the next launch.
    if (!PathTool::CreateDirectories(marker)) CCLog(3, "mkdir [%s] failed", marker.c_str());
    release_queued_ = false;
    CCLog(4, "Key-Path File release success");
    SetState(LoadingState::kReleased);
    CCLog(4, "End File Release Time=%ld", static_cast<long>(NowMs()));
    updateLoadingState("config_file_begin");
    SendConfigRequest();
}

// ---- per frame ----------------------------------------------------------------

void CCLoadingManager::update(float dt) {
    if (!logo_removed_ && layer_) {
        const int splash = CCLuaConfig::Shared().splashTime;
        // A negative splash time is raised to 0, since cast to unsigned it would become huge and
        // the logo would stay. With a start at 10000 and a splash of 3000, the logo goes at the
        // first frame from 13000 on.
        if (NowMs() - start_ms_ >= static_cast<uint64_t>(splash > 0 ? splash : 0)) {
            layer_->removeLogo();
            logo_removed_ = true;
        }
    }
    if (flow_ended_) return;
    if (finish_next_frame_) {
        // Ended while the application was still starting the run; told now, from the frame.
        finish_next_frame_ = false;
        LoadingFinsh();
        return;
    }
    ++phase_frames_;
    // States not listed wait for a completion to move them, so the frame only redraws their
    // progress.
    switch (state_) {
        case LoadingState::kReleasing: StepRelease(); break;
        case LoadingState::kDownloadingRequired:
        case LoadingState::kMustLoadinSuccess:
            IssueDownloads();
            CheckDownloadsDone();
            break;
        case LoadingState::kUpToDateDelay:
            // The count goes up before the test: with a limit of 121, 120 frames pass and the
            // 121st ends the run.
            if (++counters_.delay_frames >= kDelayFinishFrames) {
                CCLog(4, " CCLoadingManager::update delay_update success ");
                SetState(LoadingState::kLoadingSuccess);
                LoadingFinsh();
            }
            break;
        default: break;
    }
    // A step above may have ended the run, and Stop has then dropped the layer.
    if (!flow_ended_) ShowProgress();
}

double CCLoadingManager::GetProgressTotalKb() const {
    return wifi_ ? counters_.required_size_kb : counters_.total_size_kb;
}

void CCLoadingManager::ShowProgress() {
    // A pinned finish text also freezes the slider, since nothing below runs.
    if (!layer_ || tip_pinned_) return;
    double ratio = 0;
    const char* tip = "file_release";
    std::string text;
    switch (phase_) {
        case LoadingPhase::kRelease:
            // The cast avoids integer division, which would show 0 until the last step. With
            // nothing queued, the band counts as full.
            ratio = release_queued_ ? double(release_steps_done_) / PackageRelease::kStepCount : 1.0;
            tip = "file_release";
            break;
        case LoadingPhase::kConfig:
            // A single request gives no measure of progress, so the bar moves by the frames spent
            // in the phase.
            ratio = LoadingProgress::Creep(phase_, phase_frames_);
            tip = "get_config";
            break;
        case LoadingPhase::kVersion:
            ratio = LoadingProgress::Creep(phase_, phase_frames_);
            tip = "get_version";
            break;
        case LoadingPhase::kDiff:
            ratio = LoadingProgress::Creep(phase_, phase_frames_);
            tip = "get_version_diff";
            break;
        case LoadingPhase::kDownload: {
            const double doneMb = ResService::sharedResService()->GetCurrentDownSize() / 1048576.0;
            // Both arguments are in MB: 5242880 bytes give 5, and a total of 20480 KB gives 20.
            // Without Wi-Fi the total includes the optional files, so the bar is not full when the
            // required ones are in.
            ratio = LoadingProgress::Ratio(doneMb, GetProgressTotalKb() / 1024.0);
            if (state_ == LoadingState::kUpToDateDelay) {
                tip = "enter_game";
            } else if (state_ == LoadingState::kMustLoadinSuccess) {
                tip = wifi_ || settings_.tips_mode == 1 ? "enter_game" : "update_choose_recource";
            } else if (settings_.loading_mode == 1 && counters_.required_size_kb > 0) {
                char line[1024];
                // snprintf cuts an overlong translation at the buffer's end. A required size of
                // 2560 KB reads as 2.5 MB.
                std::snprintf(line, sizeof line, "%s%s %.1lf MB %s", Tip("down_fies").c_str(),
                              Tip("just_update_resource").c_str(), counters_.required_size_kb / 1024.0,
                              Tip("can_enter_game").c_str());
                text = line;
                // Null marks the text as already complete, so the lookup below does not replace
                // it.
                tip = nullptr;
            } else {
                tip = "down_fies";
            }
            break;
        }
    }
    if (tip) text = Tip(tip);
    // Text, slider and bytes are passed on only when they change, not on each frame.
    if (text != shown_tip_) {
        shown_tip_ = text;
        layer_->setString(text);
    }
    const double position = LoadingProgress::Position(state_, phase_, ratio);
    if (position != shown_slider_) {
        shown_slider_ = position;
        layer_->SetSlider(position);
    }
    if (phase_ == LoadingPhase::kDownload) {
        const uint64_t bytes = ResService::sharedResService()->GetCurrentDownSize();
        if (bytes != shown_bytes_) {
            shown_bytes_ = bytes;
            layer_->updateloadResult(position, settings_.tips_mode);
        }
    }
}

// ---- finishing ----------------------------------------------------------------

void CCLoadingManager::LoadingFinsh() {
    CCLog(4, "Key-Path  [LoadingFinsh]  work_module[%d]   m_loading_state[%d] ", work_mode_, state_);
    // Makes a second end harmless: the listener is told once and Stop is not repeated.
    if (flow_ended_) return;
    if (state_ != LoadingState::kMustLoadinSuccess && state_ != LoadingState::kLoadingSuccess) KeepClientLog();
    ShowFinishText();

    if (state_ == LoadingState::kMustLoadinSuccess) {
        if (wifi_ || settings_.tips_mode == 1) {
            // Returns without setting flow_ended_, so later frames go on with the optional files.
            mustLoadingSuccessEnterGame();
            return;
        }
        CCLog(4, "Key-path LS_MUST_LOADIN_SUCCESS  m_loading_mode[%d]  show buttion", settings_.loading_mode);
        if (layer_) {
            layer_->ShowEnterGameButtion();
            // ShowProgress picks this same text for this state, so the following frames see no
            // change and leave it in place.
            shown_tip_ = Tip("update_choose_recource");
            layer_->setString(shown_tip_);
            layer_->seitipsColor(kNoticeColour);
            layer_->setFontWeight(kBold);
        }
        // The run now waits. The listener still held keeps IssueDownloads and CheckDownloadsDone
        // idle until mustLoadingSuccessEnterGame hands it over.
        return;
    }

    // Set before the listener is called, so a LoadingFinsh reached from its callback returns at
    // once.
    flow_ended_ = true;
    if (listener_) {
        NotifyListener(state_ == LoadingState::kLoadingSuccess);
        in_flight_limit_ = kInFlightInGame;
    } else if (state_ == LoadingState::kLoadingSuccess) {
        CCLog(4, "[Key-path] m_loading_state  LS_LOADING_SUCCESS   m_load_finish_listner empty  do nothing");
    } else {
        // No listener is left when it was already told true for the required files; a later
        // failure of optional files is therefore only logged and shown.
        CCLog(4, "[Key-path] m_loading_state [%d]   m_load_finish_listner empty  do nothing", state_);
    }
    Stop();
}

void CCLoadingManager::NotifyListener(bool ok) {
    // Taken first: the listener may start a new run from inside its callback.
    ILoadFinishListner* listener = listener_;
    listener_ = nullptr;
    if (!listener) return;
    listener->batchLoadFinish(ok);
    listener->Free();
}

// Leaves state_ as it is: the cleared listener_ is the signal that lets optional downloads start.
// The limit falls from 5 to 2, so with four in flight, new requests wait until only one is left.
void CCLoadingManager::mustLoadingSuccessEnterGame() {
    NotifyListener(true);
    in_flight_limit_ = kInFlightInGame;
}

void CCLoadingManager::KeepClientLog() {
    if (mobile_.upload_loadingfail_clientLog_flag != 1) return;
    const std::string root = GameRoot();
    XFileHelper::CopyFile(PathTool::CombinePath(root, "client.log"), PathTool::CombinePath(root, "cache/temp_client.log"));
}

void CCLoadingManager::ShowFinishText() {
    std::string text;
    // The number follows the text so that failures sharing the same tip can be told apart.
    const std::string state = std::to_string(state_);
    switch (state_) {
        case LoadingState::kVersionFailed: text = Tip("check_wifi") + "state(" + state + ")"; break;
        case LoadingState::kPackListsFailed:
        case LoadingState::kRequiredFailed:
            text = Tip(counters_.storage_full ? "file_full" : "check_wifi") + "st(" + state + ")";
            break;
        case LoadingState::kConfigFailed:
        case LoadingState::kDiffNameFailed:
        case LoadingState::kDiffListFailed:
        case LoadingState::kOptionalFailed: text = Tip("check_wifi") + "(" + state + ")"; break;
        case LoadingState::kAppVersionTooOld:
            // Installed 12 against a minimum of 15 is shown as [12/15].
            text = Tip("update_to_latest") + "[" + std::to_string(counters_.installed_version) + "/" +
                   std::to_string(counters_.min_version) + "]";
            if (settings_.close_vesion_force_mode) ShowDialog(true, "force_update");
            break;
        case LoadingState::kForceUpdate:
            text = Tip("update_to_latest");
            ShowDialog(true, "force_update");
            break;
        // Successful states leave here, before the text is pinned or coloured.
        default: return;
    }
    // Checked only after the switch, so a forced update dialog appears even without a loading
    // screen.
    if (!layer_) return;
    tip_pinned_ = true;
    shown_tip_ = text;
    layer_->setString(text);
    layer_->seitipsColor(kErrorColour);
}

void CCLoadingManager::ShowDialog(bool forced, const char* tipKey) {
    PlatFormAdapter::UpdateDialog dialog;
    dialog.forced = forced;
    dialog.tips = Tip(tipKey);
    dialog.confirm = Tip("confirm");
    dialog.cancel = Tip("cancel");
    dialog.url = mobile_.android_update_url;
    PlatFormAdapter::sharedInstance()->ShowUpdateDialog(dialog);
}

void CCLoadingManager::popUpdateMessage() {
    // The same conditions under which ShowFinishText forces the dialog; in other states the player
    // gets a reminder that is not forced.
    const bool forced = state_ == LoadingState::kForceUpdate ||
                        (state_ == LoadingState::kAppVersionTooOld && settings_.close_vesion_force_mode);
    ShowDialog(forced, forced ? "force_update" : "remind_update");
}

#pragma once
// Brings the client's resources up to date before the game starts: releases the
// packaged files on the first launch of a revision, runs the remote
// configuration, refreshes the version lists, checks the installed application,
// fetches the difference list and downloads what it names (required files before
// the game is entered, the rest in the background). Driven by a per-frame update
// on the main thread; every transfer goes through the resource service, whose
// completions arrive on the main thread too.
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/LoadingFlow.h"
#include "app/FrameUpdateSlot.h"
#include "eng/Ref.h"
#include "resource/ResLoadInfo.h"
#include "update/DiffList.h"
#include "update/LoadingProgress.h"
#include "update/LoadingTips.h"
#include "update/MobileConfig.h"

class ILoadingLayer;

// Microseconds between laps, for the timing lines of the difference list.
class LoadingLapTimer {
public:
    unsigned Lap() {
        const auto now = std::chrono::steady_clock::now();
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
        start_ = now;
        return static_cast<unsigned>(us);
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class CCLoadingManager : public eng::Ref, public ILoadingFlow {
public:
    // Pack kinds: 1 development, 2 loose files, 3 packed.
    enum WorkMode { kWorkDevelop = 1, kWorkLooseFiles = 2, kWorkPacked = 3 };
    static constexpr int kReleaseFrames = 5;
    static constexpr int kDelayFinishFrames = 121;
    static constexpr int kInFlightWaiting = 5;
    static constexpr int kInFlightInGame = 2;
    static constexpr int kDownloadThreads = 5;
    static constexpr unsigned short kVersionListPriority = 65500;

    // The counters of one run.
    struct Counters {
        double total_size_kb = 0;     // every file to download
        double required_size_kb = 0;  // the priority-0 ones
        int required_count = 0;
        int required_done = 0;
        int required_succeeded = 0;
        int optional_count = 0;
        int optional_done = 0;
        int optional_succeeded = 0;
        int in_flight = 0;
        size_t next_index = 0;  // of the download list
        int wvf_count = 0;      // per-pack version lists asked for
        int wvf_done = 0;
        int wvf_succeeded = 0;
        int remote_version = 0;
        int local_version = 0;
        int min_version = 0;
        int tips_version = 0;
        int installed_version = 0;
        bool storage_full = false;
        int delay_frames = 0;
    };

    // The singleton, created (not running) on first use.
    static CCLoadingManager* sharedLoadingManager();
    // The live singleton, or null; never creates one.
    static CCLoadingManager* Existing();
    // Stops and destroys the singleton (engine teardown).
    static void ReleaseShared();

    // ILoadingFlow.
    // Stores the mode and registers the early "raw_media" pack.
    void SetWorkMode(int mode) override;
    // Attaches the per-frame update, starts the download threads and notes Wi-Fi.
    void Start() override;
    // Ends the run: aborts its requests, frees a listener still held, clears
    // counters, lists and endpoints, detaches, drops the loading screen and stops
    // the service's loading threads.
    void Stop() override;
    // Starts the flow with the release of packaged files.
    void BeginWithFileRelease(ILoadFinishListner* listener, const char* versionListPath) override;
    // Starts the flow at the configuration request (state 20).
    void SendGetConfigFileRequest(ILoadFinishListner* listener, const char* versionListPath) override;
    void SetConfigCGI(const char* url) override;
    bool IsLoadingFinish() const override { return finished_; }
    // "the version update failed in state 22 (configuration request failed), result 1".
    std::string FailureText() const override;
    // The loading screen, created on first request.
    eng::Layer* GetLoadingLayer() override;

    void SetDiffCgi(const char* url) { update_cgi_ = url ? url : ""; }
    void SetDiffZipFileRoute(const char* url) { diff_cgi_ = url ? url : ""; }

    // Steps of the flow (see the states in LoadingState.h).
    void startBatchLoad(ILoadFinishListner* listener, const char* versionListPath);
    // Remote against local overall version; true when they are equal.
    bool VersionCheck();
    // The installed application against the minimum; false when it is too old.
    bool MiniVersionCheck();
    void SendGetDiffRequest();
    void setWorkConfig();
    void setLoadingWorkConfig();
    // Ends the flow in its current state, or waits for the player in state 100.
    void LoadingFinsh();
    // The player enters the game with the required files in; optional ones go on.
    void mustLoadingSuccessEnterGame();
    // The update button: offers the new application again.
    void popUpdateMessage();
    // A step report to the statistics endpoint.
    void updateLoadingState(const char* step);
    void update(float dt) override;

    // Completions, from the listeners of the current run.
    void OnConfigFinish(ResLoadInfo& info);
    void OnAsyncLoadVersionFinsh(ResLoadInfo& info);
    void onResWVFLoadFinish(int index, ResLoadInfo& info);
    void OnDiffNameFinish(ResLoadInfo& info);
    void OnDiffFinish(ResLoadInfo& info);
    void OnDiffFileFinish(int priority, ResLoadInfo& info);

    // The listeners' view of runs.
    bool IsCurrentRun(uint32_t run) const { return run == run_; }
    void ForgetRequest(uint64_t id) { outstanding_.erase(id); }

    // Remembers the result code of a failed request for FailureText.
    void NoteResult(int result) {
        if (result != 0) failed_result_ = result;
    }

    // State, for the loading screen and tests.
    int GetLoadingState() const { return state_; }
    int GetWorkMode() const { return work_mode_; }
    const Counters& GetCounters() const { return counters_; }
    const std::vector<LoadingFileInfo>& GetDownloadList() const { return downloads_; }
    bool IsWifiAtStart() const { return wifi_; }
    int GetInFlightLimit() const { return in_flight_limit_; }
    // The required size with Wi-Fi at start, else the total size (KiB).
    double GetProgressTotalKb() const;
    const MobileConfig& GetMobileConfig() const { return mobile_; }
    ILoadingLayer* GetLayer() const { return layer_; }

private:
    CCLoadingManager();
    ~CCLoadingManager() override;

    // Aborts the run's outstanding requests and starts a new run number.
    void AbandonRequests();
    // A new run: forgets the old one's completions and takes listener.
    void BeginRun(ILoadFinishListner* listener, const char* versionListPath);
    void EnsureLayer();
    void SetState(int state);
    void EnterPhase(LoadingPhase phase);
    void StepRelease();
    void FinishRelease();
    void SendConfigRequest();
    void SkipUpdate();
    // LoadingFinsh now, or at the next frame while the application starts the run.
    void FinishSoon();
    bool StoreVersionList(const ResLoadInfo& info);
    void RequestPackLists(const std::vector<std::string>& paths);
    void PublishEndpoints();
    void ShowDialog(bool forced, const char* tipKey);
    bool DecodeDiffList(const ResLoadInfo& info);
    // The listed files the service says must be fetched, required ones first.
    void BuildDownloadList(const std::map<std::string, const LoadingFileInfo*>& byPath,
                           const std::set<std::string>& paths, LoadingLapTimer& timer);
    void IssueDownloads();
    void CheckDownloadsDone();
    void ShowProgress();
    void ShowFinishText();
    void KeepClientLog();
    void NotifyListener(bool ok);
    // Tracks a request id of the run; false (and the failure path taken) for id 0.
    bool Track(uint64_t id);
    std::string GameRoot() const;
    std::string ReleaseMarker() const;
    std::string Tip(const char* key) const { return tips_.Get(key); }
    // Copies a packaged file out through the application (the shell when there is none).
    bool Export(const char* path, bool overwrite);

    int state_ = 0;
    int failed_result_ = 0;  // result code of the last failed request of this run
    int work_mode_ = kWorkPacked;
    uint32_t run_ = 1;
    bool finished_ = false;
    bool flow_ended_ = true;  // LoadingFinsh has ended the run (or none began)
    bool finish_next_frame_ = false;
    bool starting_run_ = false;  // inside the application's call that starts a run
    bool wifi_ = false;
    bool logo_removed_ = false;
    uint64_t start_ms_ = 0;
    int in_flight_limit_ = kInFlightWaiting;
    int release_steps_left_ = 0;
    int release_steps_done_ = 0;
    bool release_queued_ = false;

    std::string config_cgi_;
    std::string update_cgi_;
    std::string diff_cgi_;
    std::string version_list_path_;
    ILoadFinishListner* listener_ = nullptr;
    ILoadingLayer* layer_ = nullptr;  // retained while held
    FrameUpdateSlot slot_;

    LoadingTips tips_;
    LoadingSettings settings_;
    MobileConfig mobile_;
    Counters counters_;
    std::vector<LoadingFileInfo> downloads_;
    std::set<uint64_t> outstanding_;

    LoadingPhase phase_ = LoadingPhase::kRelease;
    uint32_t phase_frames_ = 0;
    std::string shown_tip_;
    double shown_slider_ = -1;
    uint64_t shown_bytes_ = UINT64_MAX;
    bool tip_pinned_ = false;  // the finish text stays until the next run
};

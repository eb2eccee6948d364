#pragma once
// The state behind ResService. The request and id maps, the batch being
// delivered and the refused listeners belong to the main thread; the queues, the
// completed list and the packs are shared with the worker threads under their
// own locks.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/Mutex.h"
#include "net/Thread.h"
#include "resource/PathHashInfo.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResLoadSteps.h"
#include "resource/service/ResQueue.h"
#include "resource/service/ResService.h"
#include "resource/service/ResServiceRecords.h"

struct ResService::Impl final : public ResStepHost {
    // Stack of every worker thread; big buffers live on the heap.
    static constexpr size_t kThreadStackBytes = 100 * 1024;
    static constexpr int kLoaderWaitMs = 1000;
    static constexpr int kWorkerWaitMs = 500;
    static constexpr uint64_t kRetryDelayMs = 5000;
    // The loader gives entries it hands to the fallback path this limit; the
    // fallback path itself never retries.
    static constexpr int32_t kFallbackRetryLimit = 6;
    // Callbacks of one frame stop once this much real time has gone.
    static constexpr int64_t kDeliveryBudgetMicros = 8001;
    static constexpr size_t kSpeedSamples = 5;

    // One download or fallback thread.
    struct ThreadData {
        Impl* impl = nullptr;
        int index = 0;
        std::atomic<bool> enabled{true};
        Thread thread;
    };

    // ResStepHost: called from the worker threads.
    BaseFilePack* FindExpectFilePack(const RealPathInfo& info) override;
    std::string GameRootPath() override;
    std::string RemoteUrlPath() override;
    bool IsFallbackRunning() override { return fallback_running.load(); }
    void NotifyForDownSizeChange(int64_t bytes) override;

    // The engine clock in milliseconds (virtual time under the host and in tests).
    static uint64_t EngineMs();

    // Packs (ResServicePacks.cpp). Adds a pack, or refreshes the remote list of
    // the one registered under name (false).
    enum class PackKind { kRaw, kSqlite, kDevelop };
    bool AddPack(PackKind kind, const std::string& roots, const std::string& name);

    // Threads (ResServiceThreads.cpp).
    static void* LoaderMain(void* argument);
    static void* HttpMain(void* argument);
    static void* FallbackMain(void* argument);
    void RunLoader();
    void RunHttp(ThreadData& self);
    void RunFallback(ThreadData& self);
    // After a download step: deliver, or queue for another attempt.
    void FinishHttpStep(ResLoadRecord info, ResStepOutcome outcome);
    void StartHttpThreads(int count);
    void StopHttpThreads();
    void StopFallbackThreads();
    // A download thread for requests that would otherwise wait forever.
    void EnsureHttpThread();
    // Main thread, each frame: start a download thread for stranded entries,
    // deliver stranded fallback entries as failed, wake threads for due retries.
    void ServeStrandedEntries();

    // Requests (ResServiceRequests.cpp).
    uint64_t NextId();
    ResCallbackInfo* AddCaller(IResourceLoadListner* listener, int32_t type, uint16_t priority, int32_t retry,
                               const std::string& md5);
    // Registers request and queues its load under the first caller's id.
    void Submit(ResRequest* request);
    // Queues a request of kind 2 for callers that a local read could not serve.
    void Resubmit(const RealPathInfo& path, std::vector<ResCallbackInfo*> callers);

    // Delivery (ResServiceDelivery.cpp).
    void Deliver(ResLoadInfo& info);
    // Whether a kind-2 caller may take a local read of this path.
    bool LocalCopyIsCurrent(const ResLoadInfo& info);
    void FreeRefusedListeners();
    void UpdateSpeed();
    void FreeEverythingPending();

    ResService* owner = nullptr;

    std::mutex roots_lock;
    std::string game_root;
    std::string temp_root;
    std::string remote_url;

    Mutex pack_lock;
    std::map<std::string, std::unique_ptr<BaseFilePack>> packs;

    // Main thread only.
    std::map<PathHashInfo, ResRequest*> requests;
    std::map<uint64_t, ResCallbackInfo*> ids;
    uint32_t id_counter = 0;  // wraps; read as signed
    uint32_t http_counter = 0;
    std::vector<IResourceLoadListner*> refused;
    std::vector<ResLoadRecord> batch;
    size_t batch_next = 0;
    bool delivering = false;
    bool in_callback = false;

    ResQueue incoming;
    ResQueue download;
    ResQueue fallback;
    ResQueue retry;  // keyed by due time (engine ms)
    ResCompletedList completed;

    std::atomic<bool> stop{false};
    Thread loader;
    std::atomic<bool> http_running{false};
    std::atomic<bool> fallback_running{false};
    std::vector<std::unique_ptr<ThreadData>> http_threads;
    std::vector<std::unique_ptr<ThreadData>> fallback_threads;

    // Download statistics; the counter is fed by the download threads.
    std::atomic<uint64_t> down_bytes{0};
    mutable std::mutex speed_lock;
    bool speed_running = false;
    uint64_t speed_start_ms = 0;
    uint64_t last_sample_ms = 0;
    uint64_t last_sample_bytes = 0;
    std::deque<double> samples;
    double current_speed = 0;
    double global_speed = 0;

    mutable std::mutex diff_lock;
    std::map<std::string, DiffSourceInfo> diff_sources;
};

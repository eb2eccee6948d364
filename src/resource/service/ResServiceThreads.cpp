// The loader thread, the download threads and the fallback threads, and
// starting and stopping them.
#include <pthread.h>

#include "diag/Log.h"
#include "resource/MemTool.h"
#include "eng/Ref.h"
#include "http/IHttpRequester.h"
#include "resource/service/ResService.h"
#include "resource/service/ResServiceImpl.h"

namespace {

unsigned long ThreadId() {
    return static_cast<unsigned long>(pthread_self());
}

}  // namespace

void* ResService::Impl::LoaderMain(void* argument) {
    static_cast<Impl*>(argument)->RunLoader();
    return nullptr;
}

void* ResService::Impl::HttpMain(void* argument) {
    // The ThreadData belongs to http_threads through a unique_ptr, so its address holds while the
    // vector grows. It is freed after the join in StopHttpThreads.
    auto* self = static_cast<ThreadData*>(argument);
    self->impl->RunHttp(*self);
    return nullptr;
}

void* ResService::Impl::FallbackMain(void* argument) {
    auto* self = static_cast<ThreadData*>(argument);
    self->impl->RunFallback(*self);
    return nullptr;
}

void ResService::Impl::RunLoader() {
    CCLog(4, "[threadid] SimpleResourceHandleFunc %lu\n", ThreadId());
    eng::AutoreleasePool::current();
    uint64_t key = 0;
    while (!stop) {
        // The key popped here travels on with the record when it moves to the download or fallback
        // queue.
        ResLoadRecord info = incoming.PopFirst(&key);
        if (!info) {
            incoming.WaitFor([this] { return stop.load() || !incoming.Empty(); }, kLoaderWaitMs);
            continue;
        }
        if (info->request_type != RES_REQUEST_LOCAL) {
            // Queued even while no download thread runs: the main thread starts
            // one for whatever waits there.
            download.Push(key, std::move(info));
            continue;
        }
        CCLog(5, "[RES_TM]ExcuteSimpleResRequest %s ", info->path_info.path);
        const uint64_t began = EngineMs();
        // A success goes straight to completed. A failure is handed to the fallback threads while
        // they run; otherwise it is delivered as it stands, so the record reaches completed on
        // either path.
        const bool loaded = ResLoadSteps::ExcuteSimpleResRequest(*this, *info);
        CCLog(5, "[RES_TM] ExcuteSimpleResRequest %s %u", info->path_info.path, unsigned(EngineMs() - began));
        if (loaded) {
            completed.Append(std::move(info));
        } else if (fallback_running) {
            CCLog(4, "m_out_local_res_request_map insert [%d] path[%s] ", info->request_type, info->path_info.path);
            info->retry_limit = kFallbackRetryLimit;
            fallback.Push(key, std::move(info));
        } else {
            CCLog(4, "res_load_info->request_type[%d] path[%s]  Error", info->request_type, info->path_info.path);
            completed.Append(std::move(info));
        }
    }
}

void ResService::Impl::RunHttp(ThreadData& self) {
    CCLog(4, "[threadid] HttpResourceHandleFunc %lu\n", ThreadId());
    IHttpRequester* requester = IHttpRequester::Create();
    while (http_running) {
        // Keys in retry are due times on the engine clock, so this takes a retry whose delay has
        // passed. Retries come before new downloads, and a thread with enabled off still serves
        // them.
        if (ResLoadRecord info = retry.PopFirstBelow(EngineMs())) {
            const ResStepOutcome outcome = ResLoadSteps::ExcuteHttpResRequest(*this, *requester, *info);
            CCLog(4, "ExcuteHttpResRequest_in_delay [%s]  result [%d]   retry_type[%d]   cur_retry_count[%d]",
                  info->path_info.path, outcome == ResStepOutcome::kSuccess ? 1 : 0, info->retry_limit,
                  info->retry_count);
            FinishHttpStep(std::move(info), outcome);
            continue;
        }
        if (ResLoadRecord info = self.enabled ? download.PopFirst() : nullptr) {
            const ResStepOutcome outcome = ResLoadSteps::ExcuteHttpResRequest(*this, *requester, *info);
            FinishHttpStep(std::move(info), outcome);
            continue;
        }
        // Both queues are watched through the wait on download. Pushing to retry does not signal
        // it, and a retry comes due merely by time passing, so the wait is given kWorkerWaitMs as
        // its limit and ServeStrandedEntries wakes the threads too.
        download.WaitFor(
            [&] {
                return !http_running || (self.enabled && !download.Empty()) || retry.HasKeyBelow(EngineMs());
            },
            kWorkerWaitMs);
    }
    IHttpRequester::Dettory(requester);
}

// Delivers the record or schedules another attempt. With retry_limit 2 and retry_count 0, the
// first two failures requeue it with counts 1 and 2 and the third is delivered, so the limit
// counts repeats, not attempts. An outcome other than kFailed is delivered at once.
void ResService::Impl::FinishHttpStep(ResLoadRecord info, ResStepOutcome outcome) {
    if (outcome != ResStepOutcome::kFailed || info->retry_count >= info->retry_limit) {
        completed.Append(std::move(info));
        return;
    }
    // The next attempt must not download over a buffer of this one.
    MemTool::FreeResLoadInfo(*info);
    ++info->retry_count;
    CCLog(4, "ExcuteHttpResRequest  iRetHttpReslut %d  %s  cur_retry_count %d ", 0, info->path_info.path,
          info->retry_count);
    retry.Push(EngineMs() + kRetryDelayMs, std::move(info));
}

void ResService::Impl::RunFallback(ThreadData& self) {
    CCLog(4, "[keypath] threadid HttpResourcePriorityHandleFunc %lu\n", ThreadId());
    IHttpRequester* requester = IHttpRequester::Create();
    while (fallback_running) {
        ResLoadRecord info = fallback.PopFirst();
        if (!info) {
            fallback.WaitFor([this] { return !fallback_running || !fallback.Empty(); }, kWorkerWaitMs);
            continue;
        }
        // No retries on this path: whatever happened is delivered.
        ResLoadSteps::ExcuteHttpResRequest(*this, *requester, *info);
        completed.Append(std::move(info));
    }
    IHttpRequester::Dettory(requester);
}

void ResService::Impl::StartHttpThreads(int count) {
    if (count <= 0) return;
    // Only the call that turns downloading on sets the speed baseline. Taking the current
    // down_bytes as the starting point keeps earlier traffic out of the first sample; later calls
    // that add threads leave the statistics running.
    if (!http_running.exchange(true)) {
        std::lock_guard<std::mutex> lock(speed_lock);
        speed_running = true;
        speed_start_ms = last_sample_ms = EngineMs();
        last_sample_bytes = down_bytes.load();
    }
    // count is the wanted total, not an increment: with 2 threads present and a count of 5,
    // threads with index 2, 3 and 4 are added. A smaller count ends none.
    while (int(http_threads.size()) < count) {
        auto data = std::make_unique<ThreadData>();
        // impl and index are filled in before Run, since the new thread may read them at once. If
        // Run fails, data is released on leaving the loop and the threads already started stay.
        data->impl = this;
        data->index = int(http_threads.size());
        if (!data->thread.Run(&HttpMain, data.get(), kThreadStackBytes)) {
            CCLog(1, "ResService::StartHttpThread cannot start thread %d", data->index);
            break;
        }
        http_threads.push_back(std::move(data));
    }
}

// Ends the threads but leaves download and retry as they are. Unless stop is set, the next
// ServeStrandedEntries starts one thread again for whatever still waits there.
void ResService::Impl::StopHttpThreads() {
    // The flag must fall before the wake-up, or a woken thread would find its condition unchanged
    // and wait again.
    http_running = false;
    for (size_t i = 0; i < http_threads.size(); ++i)
        download.WakeAll();
    for (auto& data : http_threads)
        data->thread.Join();
    // Cleared after the joins, because each thread works on its ThreadData until it returns.
    http_threads.clear();
    std::lock_guard<std::mutex> lock(speed_lock);
    speed_running = false;
}

void ResService::Impl::StopFallbackThreads() {
    fallback_running = false;
    for (size_t i = 0; i < fallback_threads.size(); ++i)
        fallback.WakeAll();
    for (auto& data : fallback_threads)
        data->thread.Join();
    fallback_threads.clear();
}

// Does nothing once stop is set, so a request during shutdown cannot bring a thread back.
void ResService::Impl::EnsureHttpThread() {
    if (http_running || stop) return;
    CCLog(4, "ResService starts a download thread on demand");
    StartHttpThreads(1);
}

void ResService::Impl::ServeStrandedEntries() {
    if (!http_running && !stop && (!download.Empty() || !retry.Empty())) {
        CCLog(4, "ResService starts a download thread for queued downloads");
        StartHttpThreads(1);
    }
    // Besides entries left behind by StopFallbackThreads, this catches a record the loader pushed
    // just after the stop: it tests fallback_running first and pushes later.
    if (!fallback_running && !fallback.Empty()) {
        // Nobody will fetch these any more; their callers learn that the local
        // load failed.
        for (ResLoadRecord& info : fallback.TakeAll()) {
            MemTool::FreeResLoadInfo(*info);
            info->result = RES_LOAD_FAILED;
            completed.Append(std::move(info));
        }
    }
    // Retries come due on the engine clock, which may jump (virtual time).
    if (http_running && retry.HasKeyBelow(EngineMs())) download.WakeAll();
}

void ResService::Start() {
    if (impl_->loader.IsRunning()) return;
    // Must precede Run: RunLoader loops on this flag and would return at once if it were still set
    // from an earlier Stop.
    impl_->stop = false;
    if (!impl_->loader.Run(&Impl::LoaderMain, impl_, Impl::kThreadStackBytes))
        CCLog(1, "ResService::Start cannot start the loader thread");
}

void ResService::Stop() {
    Impl& s = *impl_;
    // Set first, so that the loader leaves its loop and no download thread is started on demand
    // from here on. Clearing http_running as well lets the download threads wind down while the
    // loader is being joined.
    s.stop = true;
    s.http_running = false;
    s.incoming.WakeAll();
    // The loader is joined before the workers because it feeds their queues. Once all three groups
    // are gone, nothing can push or pop while FreeEverythingPending runs.
    s.loader.Join();
    s.StopHttpThreads();
    s.StopFallbackThreads();
    s.FreeEverythingPending();
}

void ResService::StartHttpThread(int count) {
    impl_->StartHttpThreads(count);
}

void ResService::StopHttpThread() {
    impl_->StopHttpThreads();
}

void ResService::StartHttpProprityThread(int count) {
    Impl& s = *impl_;
    if (count <= 0 || s.fallback_running) return;
    // Raised before the threads start, since RunFallback leaves its loop as soon as it reads
    // false. From now on the loader also sends failed local loads here.
    s.fallback_running = true;
    for (int i = 0; i < count; ++i) {
        auto data = std::make_unique<Impl::ThreadData>();
        data->impl = &s;
        data->index = i;
        if (!data->thread.Run(&Impl::FallbackMain, data.get(), Impl::kThreadStackBytes)) {
            CCLog(1, "ResService::StartHttpProprityThread cannot start thread %d", i);
            break;
        }
        s.fallback_threads.push_back(std::move(data));
    }
    // Download threads with an index of count or more stop taking new downloads while the fallback
    // threads run.
    ReSetHttpThreadNums(count);
}

void ResService::StopHttpProprityThread() {
    impl_->StopFallbackThreads();
}

// Changes which threads take new downloads without starting or ending any. With 5 threads and a
// count of 2, indexes 0 and 1 stay enabled while 2 to 4 serve due retries alone; a later count of
// 5 enables them all again.
void ResService::ReSetHttpThreadNums(int count) {
    Impl& s = *impl_;
    if (!s.http_running) return;
    for (auto& data : s.http_threads)
        data->enabled = data->index < count;
    // A thread just enabled may be asleep although download has entries, so all are woken to test
    // their condition again.
    s.download.WakeAll();
}

bool ResService::IsHttpThreadRunning() const {
    return impl_->http_running;
}

bool ResService::IsHttpProprityThreadRunning() const {
    return impl_->fallback_running;
}

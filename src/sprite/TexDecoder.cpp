/*
 * Carries decode jobs from the submitting thread to one worker and back. EndMultiDecode puts a job
 * in queue_, ThreadFun decodes it and moves it to finished_, and update() takes finished jobs into
 * delivering_ and passes them to Deliver. queue_mutex_ guards queue_, live_, stopping_ and a job's
 * aborted flag; finished_mutex_ guards finished_. live_ only finds jobs by id: they are deleted in
 * Deliver or DropAll. Jobs submitted before Start() wait in queue_.
 */
#include "sprite/TexDecoder.h"

#include <chrono>

#include "diag/Log.h"
#include "eng/Image.h"

namespace {

TexDecoder* g_shared = nullptr;

int64_t MonotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TexDecoder* TexDecoder::sharedTexDecoder() {
    if (!g_shared) g_shared = new TexDecoder();
    return g_shared;
}

TexDecoder* TexDecoder::Existing() {
    return g_shared;
}

TexDecoder::TexDecoder() = default;

TexDecoder::~TexDecoder() {
    Stop();
    if (g_shared == this) g_shared = nullptr;
}

void TexDecoder::Start() {
    if (worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        // Cleared before the thread exists, or a worker started again after Stop() would see the
        // old flag and return at once.
        stopping_ = false;
    }
    worker_ = std::thread(&TexDecoder::ThreadFun, this);
}

void TexDecoder::Stop() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(queue_mutex_);
            // Set under the mutex, so the worker cannot miss the wake-up between testing the flag
            // and going to sleep.
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    DropAll();
}

// Gathers the jobs of all three stages first and calls Free() with no lock held. Stop() joins the
// worker before this, so no job is still being decoded.
void TexDecoder::DropAll() {
    std::vector<Job*> jobs;
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        for (auto& [key, job] : queue_) jobs.push_back(job);
        queue_.clear();
        live_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(finished_mutex_);
        jobs.insert(jobs.end(), finished_.begin(), finished_.end());
        finished_.clear();
    }
    jobs.insert(jobs.end(), delivering_.begin(), delivering_.end());
    delivering_.clear();
    for (Job* job : jobs) {
        job->listener->Free();
        delete job;
    }
}

void TexDecoder::BeginMultiDecode() {
    pending_.clear();
}

void TexDecoder::AppendMultiDecode(const std::string& name, uint32_t index, const uint8_t* colour,
                                   uint32_t colourLen, const uint8_t* alpha, uint32_t alphaLen) {
    Source source{name, index, {}, {}};
    if (colour) source.colour.assign(colour, colour + colourLen);
    if (alpha) source.alpha.assign(alpha, alpha + alphaLen);
    pending_.push_back(std::move(source));
}

uint32_t TexDecoder::EndMultiDecode(Listner* listener, uint16_t priority) {
    auto* job = new Job{};
    // Ids keep 24 bits to fit below the priority in the key, and 0 is skipped: at 0x1000000 the
    // masked id is 0, so the next one, 1, is taken.
    job->id = (++next_id_) & 0xFFFFFF;
    if (job->id == 0) job->id = ++next_id_ & 0xFFFFFF;
    job->sources.swap(pending_);
    job->listener = listener;
    // The map sorts ascending, so the priority is inverted: with id 5, priority 255 gives
    // 0x00000005 and priority 0 gives 0xFF000005.
    const uint32_t key = (static_cast<uint32_t>(255 - (priority & 0xFF)) << 24) | job->id;
    ++stats_.jobs;
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        queue_[key] = job;
        live_[job->id] = job;
    }
    wake_.notify_one();
    return job->id;
}

uint32_t TexDecoder::DecodeOneTextureAsync(const std::string& name, uint32_t index, const uint8_t* colour,
                                           uint32_t colourLen, const uint8_t* alpha, uint32_t alphaLen,
                                           Listner* listener, uint16_t priority) {
    // Shares pending_ with the multi-picture calls, so between another job's Begin and End it
    // would drop the pictures appended so far.
    BeginMultiDecode();
    AppendMultiDecode(name, index, colour, colourLen, alpha, alphaLen);
    return EndMultiDecode(listener, priority);
}

void TexDecoder::AbortDecode(uint32_t id) {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // An unknown or delivered id is ignored. Only Deliver reads the flag, so the worker still
    // decodes an aborted job.
    auto it = live_.find(id);
    if (it != live_.end()) it->second->aborted = true;
}

TextureDecoderResult TexDecoder::DecodeOne(const std::string& name, uint32_t index, const uint8_t* colour,
                                           size_t colourLen, const uint8_t* alpha, size_t alphaLen) {
    TextureDecoderResult result;
    result.name = name;
    result.index = index;
    CCLog(5, "DecodeImageImpl_begin  %s", name.c_str());
    const int64_t begin = MonotonicMicros();
    eng::Image picture;
    std::string error;
    bool ok = false;
    // Lengths are tested as well as pointers, since the worker passes data() of vectors that may
    // be empty. Alpha without colour is decoded as a picture of its own.
    if (colour && colourLen && alpha && alphaLen) {
        ok = eng::DecodeImageWithAlpha(colour, colourLen, alpha, alphaLen, &picture, &error);
    } else if (colour && colourLen) {
        ok = eng::DecodeImage(colour, colourLen, &picture, &error);
    } else if (alpha && alphaLen) {
        ok = eng::DecodeImage(alpha, alphaLen, &picture, &error);
    }
    if (ok && picture.width > 0 && picture.height > 0) {
        result.width = static_cast<uint32_t>(picture.width);
        result.height = static_cast<uint32_t>(picture.height);
        result.rgba = std::move(picture.rgba);
        result.success = true;
    } else {
        CCLog(3, "TexDecoder: %s not decoded: %s", name.c_str(), error.c_str());
    }
    CCLog(5, "DecodeImageImpl_end  %s", name.c_str());
    CCLog(5, "DecodeImageImpl_time  %s  %u", name.c_str(), static_cast<unsigned>((MonotonicMicros() - begin) / 1000));
    return result;
}

void TexDecoder::ThreadFun() {
    CCLog(4, "[threadid]TexDecoder::ThreadFun %lu\n",
          static_cast<unsigned long>(std::hash<std::thread::id>()(std::this_thread::get_id())));
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(queue_mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue, so jobs still queued at Stop() are left for DropAll.
            if (stopping_) return;
            if (queue_.empty()) continue;
            job = queue_.begin()->second;
            queue_.erase(queue_.begin());
            in_hand_ = job;
        }
        bool stopped = false;
        for (const Source& source : job->sources) {
            {
                std::lock_guard<std::mutex> lock(queue_mutex_);
                stopped = stopping_;
            }
            if (stopped) break;
            job->results.push_back(DecodeOne(source.name, source.index, source.colour.data(), source.colour.size(),
                                             source.alpha.data(), source.alpha.size()));
            job->allOk = job->allOk && job->results.back().success;
            images_.fetch_add(1, std::memory_order_relaxed);
            bytes_.fetch_add(source.colour.size() + source.alpha.size(), std::memory_order_relaxed);
        }
        {
            std::lock_guard<std::mutex> lock(finished_mutex_);
            // A job cut short by Stop() goes here too, so DropAll finds it and frees its listener.
            finished_.push_back(job);
        }
        {
            std::lock_guard<std::mutex> lock(queue_mutex_);
            in_hand_ = nullptr;
        }
        if (stopped) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TexDecoder::Deliver(Job* job) {
    bool aborted;
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        // The flag is read and the id removed under one lock, so a later AbortDecode cannot reach
        // the deleted job. The lock ends before the callback, which may itself submit or abort
        // jobs.
        aborted = job->aborted;
        live_.erase(job->id);
    }
    // The sources are not needed any more; the results go once the listener built its textures.
    std::vector<Source>().swap(job->sources);
    if (aborted) {
        ++stats_.aborted;
    } else {
        ++stats_.delivered;
        job->listener->OnDecodeCompleted(job->results, job->allOk);
    }
    job->listener->Free();
    delete job;
}

void TexDecoder::update(float) {
    if (delivering_.empty()) {
        std::lock_guard<std::mutex> lock(finished_mutex_);
        delivering_.assign(finished_.begin(), finished_.end());
        finished_.clear();
    }
    const int64_t begin = MonotonicMicros();
    while (!delivering_.empty()) {
        Job* job = delivering_.front();
        // Removed before delivery, so a Stop() called by the listener does not free this job a
        // second time.
        delivering_.pop_front();
        Deliver(job);
        // Tested after a job, so at least one goes out per call. Of three jobs taking 5 ms each,
        // two run (5 < 8, then 10 >= 8) and the third waits for the next update.
        if (MonotonicMicros() - begin >= kDeliveryBudgetMicros) break;
    }
}

#pragma once
// The texture-decoding thread: pictures of packed sprites and plain picture
// files are decoded off the GL thread, one job (a sprite's pictures) at a
// time, highest priority first, and handed back on the GL thread in update()
// within a time budget per frame, so a burst of loads never stalls a frame.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "eng/Ref.h"

struct TextureDecoderResult {
    std::string name;
    uint32_t index = 0, width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight RGBA8, top row first
    bool success = false;
};

class TexDecoder : public eng::Ref {
public:
    // Told on the GL thread: OnDecodeCompleted (unless the job was aborted or the
    // decoder stopped first), then Free() exactly once, where it deletes itself.
    class Listner {
    public:
        virtual void OnDecodeCompleted(std::vector<TextureDecoderResult>& results, bool all_ok) = 0;
        virtual void Free() = 0;

    protected:
        ~Listner() = default;
    };

    struct Stats {
        uint64_t jobs = 0;       // submitted
        uint64_t images = 0;     // pictures decoded by the worker
        uint64_t bytes = 0;      // stored bytes (colour and alpha) those pictures came from
        uint64_t delivered = 0;  // OnDecodeCompleted calls
        uint64_t aborted = 0;    // jobs given only Free() after AbortDecode
    };

    // Time one update may spend handing out finished jobs (checked between jobs).
    static constexpr int64_t kDeliveryBudgetMicros = 8000;

    static TexDecoder* sharedTexDecoder();
    // The shared decoder, or null when none was made yet.
    static TexDecoder* Existing();
    TexDecoder();
    // Stops the worker; listeners still waiting get Free().
    ~TexDecoder() override;

    // Starts the worker thread (again after Stop()).
    void Start();
    // Lets the worker finish the picture in hand and ends it; every job not yet
    // delivered gets only Free().
    void Stop();
    bool IsRunning() const { return worker_.joinable(); }

    // A job of several pictures: Begin, one Append per picture (bytes are
    // copied; alpha may be null), End. GL thread only.
    void BeginMultiDecode();
    void AppendMultiDecode(const std::string& name, uint32_t index, const uint8_t* colour, uint32_t colourLen,
                           const uint8_t* alpha, uint32_t alphaLen);
    // Submits the pictures appended since Begin for listener (owned from now
    // on). Only the low byte of priority counts; higher goes first, equal ones
    // in submission order. Returns the job id.
    uint32_t EndMultiDecode(Listner* listener, uint16_t priority);
    // A job of one picture.
    uint32_t DecodeOneTextureAsync(const std::string& name, uint32_t index, const uint8_t* colour, uint32_t colourLen,
                                   const uint8_t* alpha, uint32_t alphaLen, Listner* listener, uint16_t priority);
    // The job's listener will get only Free(), whatever the job's stage.
    void AbortDecode(uint32_t id);

    // Hands finished jobs to their listeners; GL thread, every frame.
    void update(float dt) override;

    const Stats& stats() const {
        stats_.images = images_.load(std::memory_order_relaxed);
        stats_.bytes = bytes_.load(std::memory_order_relaxed);
        return stats_;
    }
    // Decodes one picture as the worker does (colour plus optional alpha).
    static TextureDecoderResult DecodeOne(const std::string& name, uint32_t index, const uint8_t* colour,
                                          size_t colourLen, const uint8_t* alpha, size_t alphaLen);

private:
    struct Source {
        std::string name;
        uint32_t index;
        std::vector<uint8_t> colour, alpha;
    };
    struct Job {
        uint32_t id;
        std::vector<Source> sources;
        std::vector<TextureDecoderResult> results;
        Listner* listener;
        bool aborted = false;  // under queue_mutex_
        bool allOk = true;
    };

    void ThreadFun();
    void Deliver(Job* job);
    // Frees every job's listener without telling it (Stop and destruction).
    void DropAll();

    std::mutex queue_mutex_;
    std::condition_variable wake_;
    std::map<uint32_t, Job*> queue_;  // key: (255 - priority) << 24 | id
    std::unordered_map<uint32_t, Job*> live_;  // every job not yet delivered
    Job* in_hand_ = nullptr;
    bool stopping_ = false;

    std::mutex finished_mutex_;
    std::vector<Job*> finished_;

    std::deque<Job*> delivering_;  // GL thread only
    std::vector<Source> pending_;  // between Begin and End
    uint32_t next_id_ = 0;
    std::thread worker_;
    mutable Stats stats_;
    std::atomic<uint64_t> images_{0};
    std::atomic<uint64_t> bytes_{0};
};

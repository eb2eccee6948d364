#pragma once
// The log module: up to 32 named categories, each writing to a target, and the
// write thread that flushes the targets in the background.
#include <pthread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "diag/LogRepeatGate.h"
#include "diag/LogTarget.h"

class LogModule {
public:
    static constexpr int kMaxCategories = 32;
    static constexpr int kDefaultThreshold = 4;
    static constexpr size_t kMaxLine = 4095;
    static constexpr size_t kCategoryNameMax = 63;
    static constexpr size_t kWriteThreadStack = 102400;
    static constexpr int kWakeMs = 100;

    // Makes the target for a target text; returning null falls back to the
    // usual StdoutLog / NulLog / FileLog. Lets tests and benchmarks inject targets.
    using TargetFactory = std::function<std::unique_ptr<ILogImpl>(const std::string& target, bool keepOld)>;

    LogModule();
    // Releases the module if it still runs.
    virtual ~LogModule();

    // Threshold 4, default target "1", starts the write thread. False if the thread cannot start.
    bool Init();
    // Stops the write thread (which writes every pending line first) and destroys
    // every target and category; Init may follow. Call CCCloseLog first (the global
    // agents are detached here too if it was forgotten); other agents must be detached.
    void Release();

    // Formats and queues one line for a registered category (0..31) when level <= threshold.
    virtual void printf(int level, int category, const char* format, ...)
        __attribute__((format(__printf__, 4, 5)));
    virtual void vprintf(int level, int category, const char* format, va_list arguments);
    // As printf with text taken literally.
    virtual void print(int level, int category, const char* text);
    virtual void SetLogLevel(int level) { threshold_.store(level); }
    virtual int GetLogLevel() { return threshold_.load(); }
    // Index of the category (an existing one of that name, else a new slot), or -1
    // when all 32 are used. Categories naming the same target text share one target.
    // Start-up only: must not run while another thread registers.
    virtual int RegisterCatagory(const char* name, const char* target, bool immediate, bool keepOld);

    // Any thread: writes out every target's pending lines now, with the count
    // of every run of repeats still open.
    void Flush() {
        FlushRepeats();
        WriteTargets(true, 0);
    }

    void SetTargetFactory(TargetFactory factory) { factory_ = std::move(factory); }
    bool IsRunning();
    // The target a category writes to (null when unregistered), and the number of targets.
    ILogImpl* CategoryTarget(int category);
    size_t TargetCount();

private:
    struct Category {
        std::string name;
        std::atomic<ILogImpl*> target{nullptr};
        LogRepeatGate repeats;
    };

    ILogImpl* TargetFor(int level, int category);
    size_t FormatPrefix(char* line, int level, int category);
    // Passes one message through the category's repeat gate and queues what comes out.
    // length may exceed what a line holds; the line is then cut and marked.
    void Emit(int level, int category, ILogImpl* target, const char* message, size_t length);
    void AppendLine(int level, int category, ILogImpl* target, const char* message, size_t length);
    // Writes the count of every run of repeats still open.
    void FlushRepeats();
    std::unique_ptr<ILogImpl> CreateTarget(const std::string& target, bool keepOld);
    void WriteLoop();
    void WriteTargets(bool force, uint64_t nowMs);
    static void* ThreadMain(void* self);

    std::atomic<int> threshold_{kDefaultThreshold};
    std::string defaultTarget_ = "1";
    std::array<Category, kMaxCategories> categories_;
    int categoryCount_ = 0;
    std::mutex targetsMutex_;  // the target list: registration against the write thread
    std::vector<std::unique_ptr<ILogImpl>> targets_;
    TargetFactory factory_;

    std::mutex runMutex_;
    std::condition_variable wake_;
    bool running_ = false;
    bool threadStarted_ = false;
    pthread_t thread_{};
};

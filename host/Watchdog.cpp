#include "Watchdog.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/NativeEntry.h"

namespace {
constexpr const char* kTimeoutMessage = "gamehost: time-out";
// A stop request can be undone (a script hook of its own replaced ours): ask again this often.
constexpr std::chrono::milliseconds kAskAgain{200};
}  // namespace

Watchdog::Watchdog(Clock::time_point deadline) : deadline_(deadline), thread_([this] { Run(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Watchdog::EnterFrame() {
    std::lock_guard<std::mutex> lock(mutex_);
    inFrame_ = true;
    changed_.notify_all();
}

void Watchdog::LeaveFrame() {
    std::lock_guard<std::mutex> lock(mutex_);
    inFrame_ = false;
    changed_.notify_all();
}

void Watchdog::Rearm(Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    deadline_ = deadline;
    changed_.notify_all();
}

void Watchdog::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (Clock::now() < deadline_) {
            changed_.wait_until(lock, deadline_);
            continue;
        }
        // Past the deadline between frames the frame loop ends the run itself;
        // here only a frame that is under way when the time is up matters.
        if (!inFrame_) {
            changed_.wait(lock, [this] { return stopping_ || inFrame_ || Clock::now() < deadline_; });
            continue;
        }
        fired_.store(true);
        const Clock::time_point giveUpAt = Clock::now() + kGrace;
        while (!stopping_ && inFrame_ && Clock::now() < giveUpAt) {
            // Under the lock, so no request lands after the frame has left (the
            // frame loop then withdraws one that never fired).
            if (*nativeScriptStopLocation() == '\0') nativeStopScript(kTimeoutMessage);
            changed_.wait_for(lock, kAskAgain, [this] { return stopping_ || !inFrame_; });
        }
        if (!stopping_ && inFrame_) GiveUp();
        // The frame returned and the frame loop reports the time-out; the
        // shutdown that follows is watched again from the deadline Rearm gives.
        const Clock::time_point fired = deadline_;
        changed_.wait(lock, [this, fired] { return stopping_ || deadline_ != fired; });
    }
}

void Watchdog::GiveUp() {
    const std::string location = nativeScriptStopLocation();
    if (location.empty()) {
        std::fprintf(stderr, "gamehost: timeout after %u frames (the frame did not return)\n", frames_.load());
    } else {
        std::fprintf(stderr, "gamehost: timeout after %u frames (script still running at %s)\n", frames_.load(),
                     location.c_str());
    }
    std::fflush(stderr);
    nativeFlushLog();
    std::printf("gamehost: frames=%u interval=0 exit=timeout\n", frames_.load());
    std::fflush(stdout);
    _exit(1);
}

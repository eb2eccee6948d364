#pragma once
// The --timeout-ms watchdog: a thread that notices when the time-out passes while
// the GL thread is inside a frame (a script that never returns), asks the
// script to stop, and ends the process itself if the frame still does not return.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class Watchdog {
public:
    using Clock = std::chrono::steady_clock;
    // How long a frame may take to return once its script was asked to stop.
    static constexpr std::chrono::milliseconds kGrace{2000};

    // Starts watching; the deadline may move later with Rearm.
    explicit Watchdog(Clock::time_point deadline);
    ~Watchdog();

    // GL thread: around every call into the library.
    void EnterFrame();
    void LeaveFrame();
    // Sets a new deadline (a fresh grace for the shutdown after a time-out).
    void Rearm(Clock::time_point deadline);
    // Whether the time-out passed inside a frame (the script was asked to stop).
    bool Fired() const { return fired_.load(); }
    // The frames finished so far, for the message of a process that must end here.
    void SetFrames(unsigned frames) { frames_.store(frames); }

private:
    void Run();
    // The frame did not return within the grace: the log is flushed and the process ends.
    [[noreturn]] void GiveUp();

    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point deadline_;
    bool inFrame_ = false;
    bool stopping_ = false;
    std::atomic<bool> fired_{false};
    std::atomic<unsigned> frames_{0};
    std::thread thread_;
};

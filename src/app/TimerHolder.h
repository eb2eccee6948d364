#pragma once
// The frame clock: milliseconds since creation, read through the process clock
// (eng::Clock, monotonic), plus the process CPU clock.
#include <cstdint>
#include <ctime>

class Timer {
public:
    Timer() { reset(); }
    // Restarts both clocks.
    void reset();
    // Elapsed time since construction or reset().
    uint32_t getMilliseconds() const;
    uint64_t getMicroseconds() const;
    // Process CPU time used since construction or reset().
    uint32_t getMillisecondsCPU() const;
    uint64_t getMicrosecondsCPU() const;

private:
    uint64_t startMicros_ = 0;
    std::clock_t startClock_ = 0;
};

class TimerHolder {
public:
    // Reads the timer: now becomes the elapsed milliseconds, last elapse the
    // difference to the previous update.
    void Update();
    // Seconds (count / 1000).
    double GetNowTime() const { return nowMs_ / 1000.0; }
    double GetLastElapseTime() const { return lastElapseMs_ / 1000.0; }
    // Raw millisecond counts.
    uint32_t GetNowTimeI() const { return nowMs_; }
    uint32_t GetLastElapseTimeI() const { return lastElapseMs_; }
    // The timer now, without updating.
    uint32_t GetImmTimeI() const { return timer_.getMilliseconds(); }
    double GetImmTimeF() const { return timer_.getMilliseconds() / 1000.0; }
    Timer& GetTimer() { return timer_; }

private:
    Timer timer_;
    uint32_t nowMs_ = 0;
    uint32_t lastElapseMs_ = 0;
};

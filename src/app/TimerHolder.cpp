/*
 * Measures elapsed time from the marks taken by reset(). TimerHolder::Update samples it and stores
 * the result, so the stored values stay the same between two updates.
 */
#include "app/TimerHolder.h"

#include "eng/Clock.h"

namespace {

// Split into whole seconds and the microsecond part, as a time-of-day reading
// would be, so the millisecond formula rounds the same way.
struct SecUsec {
    int64_t sec;
    int64_t usec;
};

SecUsec Split(uint64_t micros) {
    return SecUsec{static_cast<int64_t>(micros / 1000000), static_cast<int64_t>(micros % 1000000)};
}

}  // namespace

void Timer::reset() {
    startMicros_ = eng::Clock::get().nowMicros();
    startClock_ = std::clock();
}

uint32_t Timer::getMilliseconds() const {
    const SecUsec now = Split(eng::Clock::get().nowMicros());
    const SecUsec start = Split(startMicros_);
    // The microsecond difference can be negative and is divided toward zero: from 1.9996 s to
    // 2.0001 s gives 1000 - 999 = 1 ms, though 0.5 ms passed.
    return static_cast<uint32_t>((now.sec - start.sec) * 1000 + (now.usec - start.usec) / 1000);
}

uint64_t Timer::getMicroseconds() const {
    const SecUsec now = Split(eng::Clock::get().nowMicros());
    const SecUsec start = Split(startMicros_);
    return static_cast<uint64_t>((now.sec - start.sec) * 1000000 + (now.usec - start.usec));
}

uint32_t Timer::getMillisecondsCPU() const {
    const std::clock_t used = std::clock() - startClock_;
    return static_cast<uint32_t>(used / (CLOCKS_PER_SEC / 1000));
}

uint64_t Timer::getMicrosecondsCPU() const {
    const std::clock_t used = std::clock() - startClock_;
    return static_cast<uint64_t>(used / (CLOCKS_PER_SEC / 1000000));
}

void TimerHolder::Update() {
    const uint32_t now = timer_.getMilliseconds();
    // Unsigned subtraction keeps the difference right when the 32-bit millisecond count wraps. The
    // first update counts from construction, as nowMs_ starts at 0.
    lastElapseMs_ = now - nowMs_;
    nowMs_ = now;
}

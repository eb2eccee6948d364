#pragma once
// The one clock seam: every frame clock, interval and time-out reads it.
#include <atomic>
#include <cstdint>

namespace eng {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic microseconds since an arbitrary origin.
    virtual uint64_t nowMicros() const = 0;

    // The process clock (monotonic unless replaced, e.g. by a virtual clock).
    static Clock& get();
    // Replaces the process clock; null restores the monotonic one. Not owned.
    static void set(Clock* clock);
};

class MonotonicClock : public Clock {
public:
    uint64_t nowMicros() const override;
};

// Virtual time that moves only when told to (tests, the host's fixed step).
// Worker threads read it (retry due times), so it is atomic.
class ManualClock : public Clock {
public:
    uint64_t nowMicros() const override { return now_.load(std::memory_order_acquire); }
    void advanceMicros(uint64_t us) { now_.fetch_add(us, std::memory_order_acq_rel); }

private:
    std::atomic<uint64_t> now_{1000000};  // never zero, so "unset" stays distinguishable
};

}  // namespace eng

// The process clock seam.
#include "eng/Clock.h"

#include <time.h>

#include <atomic>

namespace eng {
namespace {

std::atomic<Clock*> g_clock{nullptr};

MonotonicClock& Monotonic() {
    static MonotonicClock clock;
    return clock;
}

}  // namespace

uint64_t MonotonicClock::nowMicros() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying so a 32-bit tv_sec cannot overflow; 2 s and 1500 ns give 2000001.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

Clock& Clock::get() {
    // Pairs with the release store in set, so a thread seeing the pointer also sees the clock's
    // earlier initialisation.
    Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : Monotonic();
}

void Clock::set(Clock* clock) {
    g_clock.store(clock, std::memory_order_release);
}

}  // namespace eng

#pragma once
// The one time budget of a request: every connect, send and wait takes what is
// left of it, so redirects and slow servers cannot stretch a request.
#include <climits>
#include <cstdint>
#include <ctime>

class HttpTimeBudget {
public:
    explicit HttpTimeBudget(uint32_t timeoutMs) : timeoutMs_(timeoutMs), deadline_(NowMs() + timeoutMs) {}

    // Milliseconds left, 0 when spent.
    uint32_t Remaining() const {
        uint64_t now = NowMs();
        return now >= deadline_ ? 0 : static_cast<uint32_t>(deadline_ - now);
    }
    bool Spent() const { return Remaining() == 0; }
    // What is left as a poll time-out.
    int PollMs() const {
        uint32_t left = Remaining();
        return left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    uint32_t TimeoutMs() const { return timeoutMs_; }

    // The monotonic clock the budget runs on, in milliseconds.
    static uint64_t NowMs() {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    }

private:
    uint32_t timeoutMs_;
    uint64_t deadline_;
};

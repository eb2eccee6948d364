#pragma once
// Pieces the step files share; not part of the steps' contract.
#include <chrono>
#include <cstdint>

#include "resource/ResLoadInfo.h"

namespace ResLoadSteps {

// Frees whatever data info carries and sets result.
void FailWith(ResLoadInfo& info, int32_t result);

// Milliseconds on the monotonic clock, for the timing lines.
class StepTimer {
public:
    StepTimer() : start_(std::chrono::steady_clock::now()) {}
    unsigned ElapsedMs() const {
        auto spent = std::chrono::steady_clock::now() - start_;
        return unsigned(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Timing lines go out at debug level, dropped unless the log threshold is raised.
constexpr int kTimingLogLevel = 5;

}  // namespace ResLoadSteps

/*
 * Counts drawn frames, turns them into about one rate sample per second and derives a load level
 * from the ten newest samples. ManualUpdate drives this once per frame; the reset, ignore and
 * resume methods change the state it reads next. All times come from Now, so they share one origin
 * and can be subtracted from each other.
 */
#include "diag/PerformanceModule.h"

#include "eng/Clock.h"

namespace {

PerformanceModule* g_module = nullptr;

}  // namespace

PerformanceModule* PerformanceModule::sharePerformance() {
    if (!g_module) g_module = new PerformanceModule();
    return g_module;
}

void PerformanceModule::DestroyShared() {
    delete g_module;
    g_module = nullptr;
}

PerformanceModule::PerformanceModule() : origin_(eng::Clock::get().nowMicros()) {
    for (int& sample : history_) sample = kGoodRate;
}

uint64_t PerformanceModule::Now() const {
    const uint64_t now = eng::Clock::get().nowMicros();
    // A clock replaced by one that runs behind the origin reads as time zero.
    return now >= origin_ ? now - origin_ : 0;
}

void PerformanceModule::ManualUpdate() {
    ++frameCounter_;
    const uint64_t now = Now();
    if (now - lastSampleTime_ <= kSampleMicros) return;

    framesPerSecond_ = frameCounter_;
    frameCounter_ = 0;
    for (int i = kHistorySize - 1; i > 0; --i) history_[i] = history_[i - 1];
    history_[0] = framesPerSecond_;

    if (now - lastLevelChange_ > kChangeHoldMicros) {
        int sum = 0;
        for (int sample : history_) sum += sample;
        const int average = sum / kHistorySize;
        // Both bounds are strict: an average of 30 is already SC_LOW and 20 is SC_VERY_LOW. From a
        // history full of 60, eight samples of 25 average 32 and stay SC_HIGH; the ninth gives 285
        // / 10 = 28, SC_LOW.
        const int wanted = average > 30 ? SC_HIGH : average > 20 ? SC_LOW : SC_VERY_LOW;
        const bool frozen = now <= ignoreUntil_ || inBackground_ || stopped_;
        // After 120 s the wanted level is stored even when it is unchanged, which restarts both
        // waits.
        if (!frozen && (wanted > level_ || now - lastLevelChange_ > kRecoverMicros)) {
            level_ = wanted;
            lastLevelChange_ = now;
        }
    }
    lastSampleTime_ = now;
}

void PerformanceModule::IgnoreSCLevelFTS() { ignoreUntil_ = Now() + kForegroundFreezeMicros; }

void PerformanceModule::ResetSCLevel() {
    level_ = SC_HIGH;
    lastLevelChange_ = Now();
}

void PerformanceModule::ResumeSCLevel() {
    stopped_ = false;
    for (int& sample : history_) sample = kGoodRate;
}

void PerformanceModule::StartSimpleTimer(const std::string& name) { stopwatches_[name] = Now(); }

int64_t PerformanceModule::StopSimpleTimer(const std::string& name) {
    auto it = stopwatches_.find(name);
    if (it == stopwatches_.end()) return -1;
    const uint64_t started = it->second;
    stopwatches_.erase(it);
    const uint64_t now = Now();
    return static_cast<int64_t>(now >= started ? now - started : 0);
}

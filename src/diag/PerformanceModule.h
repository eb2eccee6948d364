#pragma once
// Frame-rate quality level: one sample of frames per second a little over every
// second, and a level the scripts read to lower their visual load. The level
// rises at once when the ten-sample average falls (at most every 10 s) and falls
// back only 120 s after the last change; it is frozen in the background, for 15 s
// after the return, and while the scripts stop it. Also named stopwatches.
// Times are 64-bit microseconds from the engine clock since the module's creation.
// GL thread only.
#include <cstdint>
#include <map>
#include <string>

enum SCLevel : int32_t { SC_HIGH = 0, SC_LOW = 1, SC_VERY_LOW = 2 };

class PerformanceModule {
public:
    static constexpr int kHistorySize = 10;
    static constexpr int kGoodRate = 60;
    static constexpr uint64_t kSampleMicros = 1000000;
    static constexpr uint64_t kChangeHoldMicros = 10000000;
    static constexpr uint64_t kRecoverMicros = 120000000;
    static constexpr uint64_t kForegroundFreezeMicros = 15000000;

    // The process-wide module, created on first use.
    static PerformanceModule* sharePerformance();
    // Destroys it (tests, process teardown); the next sharePerformance makes a fresh one.
    static void DestroyShared();

    // Once per frame after drawing: counts the frame, takes a sample when more
    // than a second has passed and decides the level.
    void ManualUpdate();
    // No level change for the next 15 s (called on return to the foreground).
    void IgnoreSCLevelFTS();
    // Level 0, and the next change no sooner than 10 s from now.
    void ResetSCLevel();
    // Samples go on, the level stays.
    void StopSCLevel() { stopped_ = true; }
    // Level changes resume from a history of good samples.
    void ResumeSCLevel();
    // Set while the game is in the background.
    void SetInBackground(bool inBackground) { inBackground_ = inBackground; }

    int GetSCLevel() const { return level_; }
    int GetFramesPerSecond() const { return framesPerSecond_; }
    const int* GetHistory() const { return history_; }

    // Starts (or restarts) the stopwatch name.
    void StartSimpleTimer(const std::string& name);
    // Microseconds since the named start, ending that stopwatch; -1 when none runs.
    int64_t StopSimpleTimer(const std::string& name);

    // Statistics the other subsystems report; they record nothing.
    void Start() {}
    void StartFrameStatistics() {}
    void StartMemoryStatistics() {}
    void StartResStatusStatistics() {}
    void StartSystemMemoryStatistics() {}
    void MemMark(const char*) {}
    void StartLuaMarkTime(const char*) {}
    void EndLuaMarkTime(const char*) {}
    void PrintMessage(const char*) {}

    // The scene-effect setting (ConfigTable.scene_effect): water and particle
    // tiles of maps show only while it is 0 or 1.
    void SetSceneEffect(int value) { sceneEffect_ = value; }
    int GetSceneEffect() const { return sceneEffect_; }

    // Microseconds since creation.
    uint64_t Now() const;

private:
    PerformanceModule();

    uint64_t origin_;
    int frameCounter_ = 0;
    uint64_t lastSampleTime_ = 0;
    int framesPerSecond_ = 0;
    int history_[kHistorySize];
    int level_ = SC_HIGH;
    uint64_t lastLevelChange_ = 0;
    uint64_t ignoreUntil_ = 0;
    bool inBackground_ = false;
    bool stopped_ = false;
    int sceneEffect_ = 0;
    std::map<std::string, uint64_t> stopwatches_;
};

// The quality level on a virtual clock, read by scripts through
// GetClientSCLevel(): when it rises and falls, what freezes it, and the
// stopwatches, with the clock started at 1 s, just below 2^32 us and at 3 days.
#include <cstdint>
#include <string>

#include "diag/PerformanceModule.h"
#include "eng/Clock.h"
#include "script/ScriptTestSupport.h"

namespace {

constexpr uint64_t kSecond = 1000000;
constexpr uint64_t kWrap = uint64_t{1} << 32;
constexpr uint64_t kStarts[] = {1 * kSecond, kWrap - 12 * kSecond, 3ull * 24 * 3600 * kSecond};

// Frame steps whose one-second samples hold exactly this many frames
// (n frames take more than a second, n - 1 do not).
constexpr int kStep25 = 41, kStep30 = 34, kStep31 = 33, kStep20 = 52, kStep60 = 16;

class QualityLevel : public ScriptTest {
protected:
    void TearDown() override {
        eng::Clock::set(nullptr);
        PerformanceModule::DestroyShared();
        ScriptTest::TearDown();
    }
    // A fresh module created with the clock at start microseconds.
    void StartAt(uint64_t start) {
        clock_.advanceMicros(start - clock_.nowMicros());
        eng::Clock::set(&clock_);
        PerformanceModule::DestroyShared();
        module_ = PerformanceModule::sharePerformance();
    }
    double Seconds() const { return module_->Now() / 1e6; }
    int Level() { return std::stoi(Eval("GetClientSCLevel()")); }
    // Frames of stepMs each until the module's time reaches seconds; returns the
    // module time of the first frame that changed the level, or -1.
    double RunUntil(int stepMs, double seconds) {
        double changedAt = -1;
        const int before = module_->GetSCLevel();
        while (module_->Now() + uint64_t(stepMs) * 1000 <= uint64_t(seconds * 1e6 + 0.5)) {
            clock_.advanceMicros(uint64_t(stepMs) * 1000);
            module_->ManualUpdate();
            if (changedAt < 0 && module_->GetSCLevel() != before) changedAt = Seconds();
        }
        return changedAt;
    }

    eng::ManualClock clock_;
    PerformanceModule* module_ = nullptr;
};

TEST_F(QualityLevel, ASteady25FpsLowersQualityAtTheFirstSampleAfterTenSeconds) {
    for (uint64_t start : kStarts) {
        SCOPED_TRACE(start);
        StartAt(start);
        EXPECT_EQ(0, Level());
        // Samples fall at 1.025 s steps: the ninth (9.225 s) is too early, the tenth decides.
        EXPECT_EQ(-1, RunUntil(kStep25, 10.0));
        EXPECT_EQ(0, Level());
        EXPECT_DOUBLE_EQ(10.25, RunUntil(kStep25, 12.0));
        EXPECT_EQ(1, Level());
        EXPECT_EQ(25, module_->GetFramesPerSecond());
    }
}

TEST_F(QualityLevel, TheTenSampleAverageChoosesTheLevel) {
    struct Case {
        int step;
        int fps;
        int level;
    } cases[] = {{kStep31, 31, 0}, {kStep30, 30, 1}, {kStep25, 25, 1}, {kStep20, 20, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        StartAt(kStarts[0]);
        RunUntil(c.step, 11.0);
        EXPECT_EQ(c.fps, module_->GetFramesPerSecond());
        EXPECT_EQ(c.level, Level());
    }
}

TEST_F(QualityLevel, QualityReturnsOnlyOnce120SecondsHavePassedSinceTheChange) {
    for (uint64_t start : kStarts) {
        SCOPED_TRACE(start);
        StartAt(start);
        const double changed = RunUntil(kStep20, 12.0);
        ASSERT_GT(changed, 10.0);
        EXPECT_EQ(2, Level());
        EXPECT_EQ(-1, RunUntil(kStep60, changed + 120.0));
        EXPECT_EQ(2, Level());
        const double back = RunUntil(kStep60, changed + 122.0);
        EXPECT_GT(back, changed + 120.0);
        EXPECT_LT(back, changed + 121.1);
        EXPECT_EQ(0, Level());
    }
}

TEST_F(QualityLevel, AFallingRateDoesNotWaitForTheLongHold) {
    StartAt(kStarts[0]);
    const double low = RunUntil(kStep25, 12.0);
    EXPECT_EQ(1, Level());
    const double veryLow = RunUntil(kStep20, low + 30.0);
    EXPECT_GT(veryLow, low + 10.0);
    EXPECT_LT(veryLow, low + 12.0);
    EXPECT_EQ(2, Level());
}

TEST_F(QualityLevel, NothingChangesInTheBackgroundNorFor15SecondsAfterTheReturn) {
    for (uint64_t start : kStarts) {
        SCOPED_TRACE(start);
        StartAt(start);
        RunUntil(kStep25, 5.0);
        module_->SetInBackground(true);
        EXPECT_EQ(-1, RunUntil(kStep20, 40.0));
        EXPECT_EQ(0, Level());
        // As the application does on its return: background off, then the freeze.
        module_->SetInBackground(false);
        module_->IgnoreSCLevelFTS();
        const double returned = Seconds();
        EXPECT_EQ(-1, RunUntil(kStep20, returned + 15.0));
        EXPECT_EQ(0, Level());
        const double changed = RunUntil(kStep20, returned + 17.0);
        EXPECT_GT(changed, returned + 15.0);
        EXPECT_EQ(2, Level());
    }
}

TEST_F(QualityLevel, TheForegroundFreezeHoldsAcrossThe32BitMicrosecondBoundary) {
    // Created 12 s before the clock passes 2^32 us; frozen from 5 s to 20 s.
    StartAt(kWrap - 12 * kSecond);
    RunUntil(kStep25, 5.0);
    Run("IgnoreSCLevelFTS()");
    EXPECT_EQ(-1, RunUntil(kStep25, 20.0));
    EXPECT_GT(clock_.nowMicros(), kWrap);
    EXPECT_EQ(0, Level());
    EXPECT_DOUBLE_EQ(20.5, RunUntil(kStep25, 22.0));
    EXPECT_EQ(1, Level());
}

TEST_F(QualityLevel, ScriptsStopResumeAndResetTheLevel) {
    StartAt(kStarts[0]);
    RunUntil(kStep25, 11.0);
    ASSERT_EQ(1, Level());
    Run("StopSCLevel()");
    EXPECT_EQ(-1, RunUntil(kStep20, 60.0));
    EXPECT_EQ(1, Level());
    EXPECT_EQ(20, module_->GetHistory()[9]);
    Run("ResumeSCLevel()");
    for (int i = 0; i < PerformanceModule::kHistorySize; ++i) EXPECT_EQ(60, module_->GetHistory()[i]) << i;
    // The next decision starts from the refilled history: 20 fps takes nine samples to count.
    const double resumed = Seconds();
    const double changed = RunUntil(kStep20, resumed + 12.0);
    EXPECT_GT(changed, resumed + 7.0);
    EXPECT_EQ(2, Level());

    Run("ResetSCLevel()");
    EXPECT_EQ(0, Level());
    const double reset = Seconds();
    const double again = RunUntil(kStep20, reset + 12.0);
    EXPECT_GT(again, reset + 10.0);
    EXPECT_EQ(2, Level());
    EXPECT_EQ("0 1 2", Eval("SC_HIGH .. ' ' .. SC_LOW .. ' ' .. SC_VERY_LOW"));
}

TEST_F(QualityLevel, StopwatchesMeasureLongSpansAndAnswerMinusOneForUnknownNames) {
    for (uint64_t start : kStarts) {
        SCOPED_TRACE(start);
        StartAt(start);
        Run("perf = PerformanceModule:sharePerformance()");
        EXPECT_EQ("-1", Eval("perf:StopSimpleTimer('never')"));
        Run("perf:StartSimpleTimer('long') perf:StartSimpleTimer('short')");
        clock_.advanceMicros(1500);
        EXPECT_EQ("1500", Eval("perf:StopSimpleTimer('short')"));
        EXPECT_EQ("-1", Eval("perf:StopSimpleTimer('short')"));
        clock_.advanceMicros(40ull * 60 * kSecond);  // 40 minutes: past 2^31 us, across 2^32 for one start
        EXPECT_EQ("2400001500", Eval("string.format('%d', perf:StopSimpleTimer('long'))"));
        // A restart replaces the earlier start.
        Run("PerformanceModule.StartSimpleTimer('again')");
        clock_.advanceMicros(10);
        Run("perf:StartSimpleTimer('again')");
        clock_.advanceMicros(5);
        EXPECT_EQ("5", Eval("perf:StopSimpleTimer('again')"));
        Run("perf:StartLuaMarkTime('m') perf:EndLuaMarkTime('m')");
    }
}

}  // namespace

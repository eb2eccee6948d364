/*
 * Checks the timers against a manual clock, so that elapsed times are exact and no test has to
 * sleep. Times are advanced in microseconds and read back mostly in whole milliseconds, which
 * makes the rounding visible.
 */
#include <gtest/gtest.h>

#include "app/TimerHolder.h"
#include "eng/Clock.h"

namespace {

class TimerHolderTest : public ::testing::Test {
protected:
    // Set before a test creates its timer, which takes its start time from this clock, and cleared
    // afterwards because clock_ dies with the fixture.
    void SetUp() override { eng::Clock::set(&clock_); }
    void TearDown() override { eng::Clock::set(nullptr); }
    eng::ManualClock clock_;
};

TEST_F(TimerHolderTest, UpdateSetsNowAndLastElapse) {
    TimerHolder holder;
    EXPECT_EQ(holder.GetNowTimeI(), 0u);
    clock_.advanceMicros(16000);
    holder.Update();
    EXPECT_EQ(holder.GetNowTimeI(), 16u);
    EXPECT_EQ(holder.GetLastElapseTimeI(), 16u);
    clock_.advanceMicros(1234567);
    holder.Update();
    // 16000 + 1234567 us is 1250.567 ms, cut to 1250; the elapse is 1250 - 16 = 1234.
    EXPECT_EQ(holder.GetNowTimeI(), 1250u);
    EXPECT_EQ(holder.GetLastElapseTimeI(), 1234u);
    EXPECT_DOUBLE_EQ(holder.GetNowTime(), 1.25);
    EXPECT_DOUBLE_EQ(holder.GetLastElapseTime(), 1.234);
}

TEST_F(TimerHolderTest, ImmediateReadsDoNotUpdate) {
    TimerHolder holder;
    clock_.advanceMicros(500000);
    EXPECT_EQ(holder.GetImmTimeI(), 500u);
    EXPECT_DOUBLE_EQ(holder.GetImmTimeF(), 0.5);
    EXPECT_EQ(holder.GetNowTimeI(), 0u);
}

TEST_F(TimerHolderTest, MillisecondsBorrowAcrossASecond) {
    // Start at x.9 s, read at (x+1).1 s: 1000 + (100000 - 900000) / 1000 = 200.
    clock_.advanceMicros(900000);
    Timer timer;
    clock_.advanceMicros(200000);
    EXPECT_EQ(timer.getMilliseconds(), 200u);
    EXPECT_EQ(timer.getMicroseconds(), 200000u);
    // The microsecond parts are differenced before dividing, so a negative
    // remainder truncates up: 200.999 ms reads as 201.
    clock_.advanceMicros(999);
    // Here 1000 + (100999 - 900000) / 1000 = 1000 - 799 = 201.
    EXPECT_EQ(timer.getMilliseconds(), 201u);
    // Brings the total since the start to exactly 1100000 us.
    clock_.advanceMicros(1000000 - 999 - 100000);
    EXPECT_EQ(timer.getMilliseconds(), 1100u);
    timer.reset();
    EXPECT_EQ(timer.getMicroseconds(), 0u);
}

}  // namespace

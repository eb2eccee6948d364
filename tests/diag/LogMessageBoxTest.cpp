// Critical lines and message boxes: shown at once on the GL thread, queued
// from any other thread until the GL thread drains them.
#include <thread>

#include "LogTestSupport.h"

namespace {

struct Box {
    std::string text;
    std::string title;
};

class LogBoxTest : public LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        // Makes the test's own thread the GL thread, so a direct CCLog shows its box at once and
        // only calls from other threads are queued. The hook records boxes in the fixture;
        // LogTest::TearDown removes it and resets the switch.
        SetLogGLThread();
        SetLogMessageBoxHook([this](const std::string& text, const std::string& title) {
            boxes_.push_back({text, title});
        });
        LogConfig::g_error_msg_box = 1;
    }
    std::vector<Box> boxes_;
};

}  // namespace

TEST_F(LogBoxTest, CriticalLineOnTheGLThreadShowsTheBoxAtOnce) {
    Open();
    CCLog(1, "boom %d", 3);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "boom 3");
    EXPECT_EQ(boxes_[0].title, "CRITICAL ERROR");
    CCLog(0, "worse");
    EXPECT_EQ(boxes_.size(), 2u);
    std::string text = Finish();
    EXPECT_NE(text.find("engine (Error): boom 3\n"), std::string::npos);
    EXPECT_NE(text.find("engine (Critical): worse\n"), std::string::npos);
}

TEST_F(LogBoxTest, OnlyLevelsUpToErrorAndOnlyWhenEnabled) {
    Open();
    CCLog(2, "maintenance");
    // Script lines raise no box even at the most severe level; only engine lines do.
    CCLuaLog(0, "script critical");
    LogConfig::g_error_msg_box = 0;
    CCLog(1, "switched off");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LogBoxTest, BoxIsShownEvenBeforeTheLogIsOpened) {
    CCLog(1, "early failure");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "early failure");
    Open();
    // The box and the file are independent: the early line had its box but is not stored later.
    EXPECT_EQ(Finish(), "");
}

TEST_F(LogBoxTest, BoxFromAWorkerWaitsForTheDrain) {
    Open();
    // Joining first means the box is already queued when the counts are checked.
    std::thread([] { CCLog(1, "from worker"); }).join();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(QueuedLogMessageBoxes(), 1u);
    DrainLogMessageBoxes();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "from worker");
    EXPECT_EQ(boxes_[0].title, "CRITICAL ERROR");
    EXPECT_EQ(QueuedLogMessageBoxes(), 0u);
    EXPECT_NE(Finish().find("engine (Error): from worker\n"), std::string::npos);
}

TEST_F(LogBoxTest, QueueIsBoundedAndAHookThatLogsDoesNotRecurse) {
    std::thread([] {
        // The ten boxes beyond the bound are discarded, not shown by the drain.
        for (size_t i = 0; i < kMaxQueuedLogMessageBoxes + 10; ++i) CCLog(1, "flood %zu", i);
    }).join();
    EXPECT_EQ(QueuedLogMessageBoxes(), kMaxQueuedLogMessageBoxes);
    DrainLogMessageBoxes();
    EXPECT_EQ(boxes_.size(), kMaxQueuedLogMessageBoxes);

    int shown = 0;
    SetLogMessageBoxHook([&](const std::string&, const std::string&) {
        ++shown;
        // Logs at a level that would itself raise a box. Without a guard the hook would be entered
        // again and again; shown must stay at 1.
        CCLog(1, "the box itself failed");
    });
    CCLog(1, "first");
    EXPECT_EQ(shown, 1);
}

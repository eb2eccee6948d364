/*
 * Drives the scheduler by hand, one update call per frame, and checks which callbacks ran and in
 * what order. Per-frame targets append their name to a shared log, timers bump counters or record
 * frame numbers, and script timers go to a recording engine. Several tests change the schedule
 * from inside a callback, which is where entries could be skipped, run too early or called after
 * deletion.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "eng/Scheduler.h"
#include "eng/ScriptEngineProtocol.h"

namespace eng {
namespace {

// A target that logs its name when updated and may run an action first.
struct Target : Ref {
    Target(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    void update(float dt) override {
        // The name is logged before the action, so the entry is there even when the action
        // unschedules this target.
        log->push_back(name);
        if (action) action();
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> action;
};

// Ref-counted targets cleaned up with the test.
class SchedulerTest : public ::testing::Test {
protected:
    // The fixture keeps the creation reference of each target and drops it in TearDown, so tests
    // use the pointer without releasing it.
    Target* make(const std::string& name) {
        targets_.push_back(new Target(name, &log));
        return targets_.back();
    }
    void TearDown() override {
        for (Target* t : targets_) t->release();
    }
    Scheduler scheduler;
    std::vector<std::string> log;

private:
    std::vector<Target*> targets_;
};

using Log = std::vector<std::string>;

// Lower numbers run first and equal ones keep their scheduling order, so b0 precedes c0. Both
// system entries come ahead of the -1 entry although they were added around it.
TEST_F(SchedulerTest, UpdatesRunByPriorityThenSchedulingOrderWithSystemFirst) {
    scheduler.scheduleUpdateForTarget(make("a5"), 5, false);
    scheduler.scheduleUpdateForTarget(make("b0"), 0, false);
    scheduler.scheduleUpdateForTarget(make("c0"), 0, false);
    scheduler.scheduleUpdateForTarget(make("sys"), kSystemPriority, false);
    scheduler.scheduleUpdateForTarget(make("d-1"), -1, false);
    scheduler.scheduleUpdateForTarget(make("sys2"), kSystemPriority, false);
    scheduler.update(0.016f);
    EXPECT_EQ(log, (Log{"sys", "sys2", "d-1", "b0", "c0", "a5"}));
}

TEST_F(SchedulerTest, SchedulingATargetTwiceKeepsTheFirstEntry) {
    Target* a = make("a");
    scheduler.scheduleUpdateForTarget(a, 5, false);
    scheduler.scheduleUpdateForTarget(make("b"), 0, false);
    // The second call is ignored, priority included: a stays at 5 and runs after b. Had -10 been
    // taken, a would come first.
    scheduler.scheduleUpdateForTarget(a, -10, false);
    scheduler.update(0);
    EXPECT_EQ(log, (Log{"b", "a"}));
}

TEST_F(SchedulerTest, TargetsMayUnscheduleThemselvesAndOthersDuringUpdate) {
    Target* self = make("self");
    Target* victim = make("victim");
    Target* survivor = make("survivor");
    // In the first frame self removes itself and victim before victim's turn, so survivor runs
    // next. The second frame finds only survivor.
    self->action = [&] {
        scheduler.unscheduleUpdateForTarget(self);
        scheduler.unscheduleUpdateForTarget(victim);
    };
    scheduler.scheduleUpdateForTarget(self, 0, false);
    scheduler.scheduleUpdateForTarget(victim, 1, false);
    scheduler.scheduleUpdateForTarget(survivor, 2, false);
    scheduler.update(0);
    scheduler.update(0);
    EXPECT_EQ(log, (Log{"self", "survivor", "survivor"}));
    EXPECT_FALSE(scheduler.isScheduledForUpdate(self));
    EXPECT_FALSE(scheduler.isScheduledForUpdate(victim));
}

// A target that takes itself out of the scheduler when it dies, as nodes do.
struct SelfUnscheduling : Ref {
    explicit SelfUnscheduling(Scheduler* s) : scheduler(s) {}
    // The scheduler must outlive this object, since the destructor calls into it.
    ~SelfUnscheduling() override { scheduler->unscheduleAllForTarget(this); }
    void update(float) override { ++updates; }
    Scheduler* scheduler;
    int updates = 0;
};

TEST_F(SchedulerTest, ATargetDeletedByAnEarlierUpdateIsNotCalled) {
    auto* doomed = new SelfUnscheduling(&scheduler);
    Target* killer = make("killer");
    killer->action = [&] {
        // Drops the creation reference, so the destructor unschedules the target while the
        // scheduler is still in the middle of its update. Clearing the pointer keeps the second
        // frame from releasing it again.
        if (doomed) doomed->release();
        doomed = nullptr;
    };
    scheduler.scheduleUpdateForTarget(killer, 0, false);
    scheduler.scheduleUpdateForTarget(doomed, 1, false);
    scheduler.update(0);  // under AddressSanitizer a call into the dead target would fail here
    scheduler.update(0);
    EXPECT_EQ(log, (Log{"killer", "killer"}));
}

TEST_F(SchedulerTest, EntriesAddedDuringUpdateStartNextFrame) {
    Target* late = make("late");
    Target* adder = make("adder");
    // System priority would place late ahead of adder, so frame one proves that new entries wait
    // and frame two that they then take their sorted place. The repeat call in frame two changes
    // nothing, as late is already scheduled.
    adder->action = [&] { scheduler.scheduleUpdateForTarget(late, kSystemPriority, false); };
    scheduler.scheduleUpdateForTarget(adder, 0, false);
    scheduler.update(0);
    EXPECT_EQ(log, (Log{"adder"}));
    scheduler.update(0);
    EXPECT_EQ(log, (Log{"adder", "late", "adder"}));
}

TEST_F(SchedulerTest, PausedTargetsWaitUntilResumed) {
    Target* a = make("a");
    // The last argument starts the entry paused; it stays registered, so resuming needs no new
    // scheduling.
    scheduler.scheduleUpdateForTarget(a, 0, true);
    scheduler.update(0);
    EXPECT_TRUE(log.empty());
    scheduler.resumeTarget(a);
    scheduler.update(0);
    scheduler.pauseTarget(a);
    scheduler.update(0);
    EXPECT_EQ(log, (Log{"a"}));
}

// The repeat field counts firings after the first, so 2 means three in total, and UINT_MAX stands
// for no limit. A delay takes the place of the first interval.
struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    int frames;
    std::vector<int> firingFrames;  // 1-based
};

TEST_F(SchedulerTest, TimersFireByIntervalRepeatAndDelay) {
    // dt = 1/8 s exactly, so sums are exact in float.
    const TimerCase cases[] = {
        {"every frame", 0, UINT_MAX, 0, 4, {1, 2, 3, 4}},
        {"every half second", 0.5f, UINT_MAX, 0, 12, {4, 8, 12}},
        {"repeat 2 fires three times", 0.25f, 2, 0, 12, {2, 4, 6}},
        {"repeat 0 fires once", 0, 0, 0, 5, {1}},
        {"delay then interval", 0.25f, UINT_MAX, 0.5f, 8, {4, 6, 8}},
        {"delay with repeat 1", 0, 1, 0.25f, 6, {2, 3}},
    };
    // With frames of 0.125 s, a delay of 0.5 fires at frame 4, and an interval of 0.25 then adds
    // two frames each time: 4, 6, 8. With repeat 1, a delay of 0.25 and no interval, it fires at
    // frames 2 and 3 and stops.
    for (const TimerCase& c : cases) {
        Scheduler timers;
        std::vector<int> fired;
        int frame = 0;
        // The callback captures the frame counter by reference, so it records the number of the
        // frame being run. A fresh scheduler per case keeps timers from leaking into the next.
        timers.schedule([&](float) { fired.push_back(frame); }, nullptr, "t", c.interval, c.repeat, c.delay);
        for (frame = 1; frame <= c.frames; ++frame) timers.update(0.125f);
        EXPECT_EQ(fired, c.firingFrames) << c.name;
    }
}

TEST_F(SchedulerTest, TimersUnscheduleByKeyAndTarget) {
    Target* owner = make("owner");
    int a = 0, b = 0, other = 0;
    scheduler.schedule([&](float) { ++a; }, owner, "a", 0);
    scheduler.schedule([&](float) { ++b; }, owner, "b", 0);
    // Shares the key "a" with the owner's timer but has no target. A timer is identified by key
    // and target together, so this one survives both removals and fires in all three frames.
    scheduler.schedule([&](float) { ++other; }, nullptr, "a", 0);
    scheduler.update(0.1f);
    scheduler.unschedule("a", owner);
    scheduler.update(0.1f);
    scheduler.unscheduleAllForTarget(owner);
    scheduler.update(0.1f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(other, 3);
}

TEST_F(SchedulerTest, TimerCallbacksMayScheduleAndUnscheduleTimers) {
    int added = 0, selfFires = 0;
    scheduler.schedule(
        [&](float) {
            ++selfFires;
            // Enough new timers to move the timer storage while this one runs.
            for (int i = 0; i < 64; ++i) scheduler.schedule([&](float) { ++added; }, nullptr, std::to_string(i), 0);
            // Removes the timer whose callback is running, after the loop has already grown the
            // storage. The callback must stay valid until it returns.
            scheduler.unschedule("self", nullptr);
        },
        nullptr, "self", 0);
    scheduler.update(0.1f);
    EXPECT_EQ(selfFires, 1);
    EXPECT_EQ(added, 0);  // new timers start next frame
    scheduler.update(0.1f);
    EXPECT_EQ(selfFires, 1);
    EXPECT_EQ(added, 64);
}

struct ScheduleRecorder : ScriptEngineProtocol {
    void removeScriptObjectByCCObject(Ref*) override {}
    void removeScriptHandler(int) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeSchedule(int handler, float dt) override {
        calls.emplace_back(handler, dt);
        return 0;
    }
    std::vector<std::pair<int, float>> calls;
};

TEST_F(SchedulerTest, ScriptTimersCallTheScriptEngineUntilUnscheduled) {
    ScheduleRecorder engine;
    ScriptEngineManager::setScriptEngine(&engine);
    const unsigned every = scheduler.scheduleScriptFunc(7, 0, false);
    const unsigned halfSecond = scheduler.scheduleScriptFunc(9, 0.5f, false);
    const unsigned paused = scheduler.scheduleScriptFunc(11, 0, true);
    EXPECT_NE(every, halfSecond);
    // The interval-0 handler fires in all four frames with 0.25. The half-second one fires in
    // frames 2 and 4 and receives the 0.5 it accumulated, not the frame's own step. The paused
    // handler 11 never appears.
    for (int i = 0; i < 4; ++i) scheduler.update(0.25f);
    scheduler.unscheduleScriptEntry(every);
    // Nothing is recorded here: handler 7 is gone and handler 9 has gathered only 0.25 of its 0.5.
    scheduler.update(0.25f);
    // Detached before the comparison because the engine is a local of this test.
    ScriptEngineManager::setScriptEngine(nullptr);
    scheduler.unscheduleScriptEntry(paused);

    const std::vector<std::pair<int, float>> expected = {{7, 0.25f}, {7, 0.25f}, {9, 0.5f}, {7, 0.25f},
                                                         {7, 0.25f}, {9, 0.5f}};
    EXPECT_EQ(engine.calls, expected);
}

}  // namespace
}  // namespace eng

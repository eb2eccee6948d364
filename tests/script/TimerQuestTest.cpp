// Script timers through the TimerQuest script class: due order, one firing per
// Update, ends by result, count and time, and a queue stopped or deleted from
// inside its own handlers.
#include <string>

#include "script/ScriptRegistry.h"
#include "script/timer/TimerQuest.h"
#include "ScriptTestSupport.h"

namespace {

class TimerQuestTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // calls: the names of the handlers in call order; mark(name, result) makes one.
        Run("calls = {} "
            "function mark(name, result) return function() calls[#calls + 1] = name return result end end "
            "function called() return table.concat(calls, ',') end "
            "q = TimerQuest:new() q:Update(0)");
    }
    void TearDown() override {
        Run("if q then q:delete() end");
        ScriptTest::TearDown();
    }
    std::string Called() { return Eval("called()"); }
    // Runs q:Update(now) for each time and returns the calls made.
    std::string UpdateAt(std::initializer_list<double> times) {
        for (double now : times) Run("q:Update(" + std::to_string(now) + ")");
        return Called();
    }
};

TEST_F(TimerQuestTest, DelayQuestFiresOnceAtTheFirstUpdatePastItsDelay) {
    EXPECT_EQ("1", Eval("q:AddDelayQuest(mark('d'), 2)"));
    EXPECT_EQ("", UpdateAt({1, 1.999}));
    EXPECT_EQ("d", UpdateAt({2}));
    EXPECT_EQ("d", UpdateAt({3, 2.5, 100, 1000}));
    EXPECT_EQ("2", Eval("q:AddDelayQuest(mark('e'), 0)"));
}

TEST_F(TimerQuestTest, RunTimesQuestsEndByTheirCountWhateverTheInterval) {
    struct Case {
        const char* interval;
        std::initializer_list<double> updates;
        const char* calls;
    } cases[] = {
        {"1", {0.5, 1, 1.5, 2, 3, 4, 5, 6}, "r,r,r"},
        {"0", {0.001, 0.002, 0.003, 0.004, 5}, "r,r,r"},
        {"-1", {0, 0, 0, 0, 10}, "r,r,r"},
        // Late: one firing per update even when every interval has passed.
        {"1", {10, 10, 10, 10, 10}, "r,r,r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Run("q:delete() calls = {} q = TimerQuest:new() q:Update(0) q:AddRunTimesQuest(mark('r'), " +
            std::string(c.interval) + ", 3)");
        int updates = 0;
        for (double now : c.updates) {
            Run("q:Update(" + std::to_string(now) + ")");
            ++updates;
            // Never two firings in one update.
            EXPECT_LE(Eval("#calls"), std::to_string(updates));
        }
        EXPECT_EQ(c.calls, Called());
    }
    // Each firing in its own update: after three updates the count is reached.
    Run("q:delete() calls = {} q = TimerQuest:new() q:Update(0) q:AddRunTimesQuest(mark('r'), 0, 3)");
    EXPECT_EQ("r", UpdateAt({0}));
    EXPECT_EQ("r,r,r", UpdateAt({0, 0}));
    EXPECT_EQ("r,r,r", UpdateAt({1, 2, 3}));
}

TEST_F(TimerQuestTest, PeriodQuestsRunForTheirDurationOrForever) {
    Run("q:AddPeriodQuest(mark('p'), 1, 3)");
    EXPECT_EQ("p,p,p", UpdateAt({0.5, 1, 2, 3, 4, 5, 6}));

    Run("calls = {} q:AddPeriodQuest(mark('f'), 1, -1)");
    EXPECT_EQ("f,f,f,f", UpdateAt({7, 8, 9, 100}));
    EXPECT_EQ("f,f,f,f,f", UpdateAt({100}));

    // An interval of 0 fires once per update until the queue's time passes the duration.
    Run("q:Stop() calls = {} q:Update(200) q:AddPeriodQuest(mark('z'), 0, 2)");
    EXPECT_EQ("z,z,z", UpdateAt({200, 201, 202, 202.5, 203}));
}

TEST_F(TimerQuestTest, AHandlerResultOfTrueOrANonZeroNumberEndsItsTimer) {
    struct Case {
        const char* result;
        bool ends;
    } cases[] = {{"true", true}, {"1", true}, {"-2", true}, {"0", false},
                 {"false", false}, {"nil", false}, {"'yes'", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Run("q:Stop() calls = {} q:Update(0) q:AddPeriodQuest(mark('h', " + std::string(c.result) + "), 1, -1)");
        EXPECT_EQ(c.ends ? "h" : "h,h,h", UpdateAt({1, 2, 3}));
    }
}

TEST_F(TimerQuestTest, AHandlerThatRaisesKeepsRunning) {
    Run("q:AddPeriodQuest(function() calls[#calls + 1] = 'e' error('boom') end, 1, -1)");
    EXPECT_EQ("e,e", UpdateAt({1, 2}));
    EXPECT_TRUE(LoggedContaining("boom"));
}

TEST_F(TimerQuestTest, EqualTimesFireInInsertionOrderAndEachAtMostOncePerUpdate) {
    Run("q:AddDelayQuest(mark('a'), 1) q:AddPeriodQuest(mark('b'), 1, -1) q:AddDelayQuest(mark('c'), 1)"
        " q:AddRunTimesQuest(mark('d'), 1, 5)");
    EXPECT_EQ("a,b,c,d", UpdateAt({1}));
    // b and d are due again at 2 and stay in their order; nothing fires twice at 5.
    EXPECT_EQ("a,b,c,d,b,d,b,d", UpdateAt({2, 5}));
}

TEST_F(TimerQuestTest, ATimerCancelledByAnEarlierHandlerIsNotCalled) {
    Run("q:AddDelayQuest(function() calls[#calls + 1] = 'a' q:CancelQuest(victim) end, 1)"
        " victim = q:AddPeriodQuest(mark('b'), 1, -1) q:AddDelayQuest(mark('c'), 1)"
        " q:CancelQuest(999) q:CancelQuest(-1)");
    EXPECT_EQ("a,c", UpdateAt({1, 2, 3}));
}

TEST_F(TimerQuestTest, StopOrDeleteFromInsideAHandlerEndsThatUpdate) {
    // take() hands out the queue and forgets it, so the collector may take it inside its own Update.
    Run("function take() local queue = q q = nil return queue end");
    for (const char* how : {"kept:Stop()", "kept:delete()", "kept = nil collectgarbage('collect')"}) {
        SCOPED_TRACE(how);
        Run(std::string("calls = {} if q then q:delete() end q = TimerQuest:new_local() q:Update(0) "
                        "q:AddDelayQuest(mark('a'), 1) "
                        "q:AddPeriodQuest(function() calls[#calls + 1] = 'b' ") +
            how + " end, 1, -1) q:AddDelayQuest(mark('c'), 1) q:AddPeriodQuest(mark('d'), 0.5, -1) "
                  "kept = q take():Update(1) "
                  "if kept then kept:Update(2) kept:Update(3) end q = kept");
        EXPECT_EQ("d,a,b", Called());
    }
    Run("q = TimerQuest:new()");
    // After Stop inside a handler, timers added by that handler run normally.
    Run("calls = {} q:Update(0) q:AddDelayQuest(function() q:Stop() q:AddDelayQuest(mark('n'), 1) end, 1)"
        " q:AddDelayQuest(mark('x'), 1)");
    EXPECT_EQ("n", UpdateAt({1, 2, 3}));
}

TEST_F(TimerQuestTest, BadArgumentsAddNothingAndADeletedQueueIgnoresCalls) {
    EXPECT_EQ("0", Eval("q:AddDelayQuest(nil, 1)"));
    EXPECT_EQ("0", Eval("q:AddPeriodQuest(mark('x'), 'soon', 1)"));
    EXPECT_EQ("0", Eval("TimerQuest.AddDelayQuest(nil, mark('x'), 1)"));
    Run("local old = q q:delete() q = nil old:Update(5) old:Stop() old:AddDelayQuest(mark('x'), 1) "
        "local called = TimerQuest(); called:AddDelayQuest(mark('y'), 0) called:Update(0)");
    EXPECT_EQ("y", Called());
}

class TimerQuestHandlers : public ScriptTest {};

TEST_F(TimerQuestHandlers, EveryWayATimerEndsReleasesItsHandler) {
    Run("function f() return false end function stop() return true end");
    auto handler = [&](const char* name) {
        lua_getglobal(L, name);
        const int id = ScriptRefFunction(L, -1);
        lua_pop(L, 1);
        return id;
    };
    auto released = [&](int id) {
        const bool present = ScriptPushFunctionById(L, id);
        lua_pop(L, 1);
        return !present;
    };
    auto* queue = new TimerQuest();
    queue->Update(0);
    const int delay = handler("f"), stopped = handler("stop"), cancelled = handler("f"), left = handler("f");
    queue->AddDelayQuest(delay, 1);
    queue->AddPeriodQuest(stopped, 1, -1);
    const uint32_t cancelId = queue->AddPeriodQuest(cancelled, 1, -1);
    queue->AddPeriodQuest(left, 1, -1);
    queue->CancelQuest(cancelId);
    EXPECT_FALSE(released(delay));
    queue->Update(1);
    EXPECT_TRUE(released(delay));
    EXPECT_TRUE(released(stopped));
    EXPECT_TRUE(released(cancelled));
    EXPECT_FALSE(released(left));
    EXPECT_EQ(1u, queue->LiveCount());
    queue->Destroy();
    EXPECT_TRUE(released(left));
}

}  // namespace

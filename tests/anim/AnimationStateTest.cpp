// Running animations through the module with a recording setter: delivery and
// ending, looping, speed, names, and scripts' calls from inside setters and end
// handlers (creation refused, clearing deferred).
#include <gtest/gtest.h>

#include <chrono>

#include "AnimTestSupport.h"
#include "anim/AnimationState.h"
#include "anim/GameAnimationModule.h"
#include "anim/KeyFrameAnimValGetter.h"

namespace {

class Animations : public ::testing::Test {
protected:
    void SetUp() override { module_ = GameAnimationModule::Instance(); }
    // Setters write to log_ when they are destroyed, so the module has to go here, while the
    // fixture's members still exist.
    void TearDown() override { GameAnimationModule::DestroyInstance(); }

    // A linear numeric animation from..to over duration.
    AnimationState* Ramp(RecordingSetter* setter, double from, double to, double duration, bool loop = false,
                         const std::string& name = "") {
        return module_->CreateAnimationByKeyFrameDataWithName(name, ADT_VECTOR4, loop, false,
                                                              {Key(0, from), Key(duration, to)}, setter, 1.0);
    }
    size_t States() { return module_->GetManager().StateCount(); }

    GameAnimationModule* module_ = nullptr;
    SetterLog log_;
};

// The steps reach 1, 2 and 2.5 s of a 2 s ramp. Only a time beyond the period ends the animation,
// so 100 arrives at 2 s and again, clamped, at 2.5 s just before "end". The fourth step finds no
// state left and adds nothing.
TEST_F(Animations, ANonLoopingAnimationDeliversItsLastValueOnceThenEnds) {
    ASSERT_NE(nullptr, Ramp(new RecordingSetter(&log_), 0, 100, 2));
    module_->AdvanceBy(1.0);
    module_->AdvanceBy(1.0);  // exactly at the period: not finished yet
    module_->AdvanceBy(0.5);
    module_->AdvanceBy(0.5);
    EXPECT_EQ((std::vector<std::string>{"set 50", "set 100", "set 100", "end"}), log_.events);
    EXPECT_EQ(0u, States());
    EXPECT_EQ(1, log_.freed);
}

TEST_F(Animations, LoopingWrapsTheTimeAndATinyPeriodDoesNotSpin) {
    AnimationState* state = Ramp(new RecordingSetter(&log_), 0, 10, 1, true);
    // The positions are 0.5, 1.0, 0.5, 1.0 and 0.5: 1.5 wraps to 0.5, while 1.0 equals the period
    // and is kept.
    for (int i = 0; i < 5; ++i) module_->AdvanceBy(0.5);
    EXPECT_DOUBLE_EQ(0.5, state->GetTimePosition());
    module_->AdvanceBy(0.5);
    EXPECT_DOUBLE_EQ(1.0, state->GetTimePosition());  // equal to the period: stays

    struct Case {
        double period;
    } cases[] = {{0}, {0.005}, {0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        AnimationState* tiny = module_->CreateAnimationByKeyFrameData(ADT_NUMERIC, true, false,
                                                                      {Key(0, 1), Key(c.period, 2)},
                                                                      new RecordingSetter(&log_), 1.0);
        module_->AdvanceBy(0.025);
        // At a period of 0.01 this is 0.025 less two periods. A zero period must give the same
        // answer, so it cannot be wrapped by its own length.
        EXPECT_NEAR(0.005, tiny->GetTimePosition(), 1e-9);
        // Days of pause in one step: one wrap, not millions of subtractions.
        const auto started = std::chrono::steady_clock::now();
        // Three million seconds is about 35 days, or some 300 million periods of 0.01 s, which a
        // subtraction loop would have to walk one by one.
        module_->AdvanceBy(3.0e6 + 0.0031);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        // Zero is excluded and the upper bound included because a time equal to the period is not
        // wrapped.
        EXPECT_GT(tiny->GetTimePosition(), 0);
        EXPECT_LE(tiny->GetTimePosition(), 0.01);
    }
}

TEST_F(Animations, SpeedScalesTheClock) {
    AnimationState* state = Ramp(new RecordingSetter(&log_), 0, 100, 2);
    state->SetSpeed(2);
    // Each half second counts as one at speed 2, so the two steps land on 1 s and 2 s. The later
    // 0.01 adds 0.02 and passes the period, which ends the animation.
    module_->AdvanceBy(0.5);
    module_->AdvanceBy(0.5);
    EXPECT_EQ((std::vector<std::string>{"set 50", "set 100"}), log_.events);
    module_->AdvanceBy(0.01);
    EXPECT_EQ("end", log_.events.back());
    state = Ramp(new RecordingSetter(&log_), 0, 100, 2);
    // Setting the position delivers the value at once, with no update in between: 1.5 of 2 s gives
    // 75.
    state->SetTimePosition(1.5);
    EXPECT_EQ("set 75", log_.events.back());
}

TEST_F(Animations, NamesAreUniqueAndStatesRunInNameOrder) {
    EXPECT_NE(nullptr, Ramp(new RecordingSetter(&log_, "b:"), 0, 1, 5, false, "b"));
    EXPECT_NE(nullptr, Ramp(new RecordingSetter(&log_, "a:"), 0, 1, 5, false, "a"));
    EXPECT_EQ(nullptr, Ramp(new RecordingSetter(&log_), 0, 1, 5, false, "a"));
    EXPECT_EQ(1, log_.freed);  // the refused setter is freed
    AnimationState* unnamed = Ramp(new RecordingSetter(&log_, "_:"), 0, 1, 5);
    // The number is still 1 after three named requests, so named animations do not use up the
    // counter.
    EXPECT_EQ("_unname_anim_state_1_split_", unnamed->GetName());
    EXPECT_EQ("_unname_anim_state_2_split_", Ramp(new RecordingSetter(&log_, "_:"), 0, 1, 5)->GetName());
    // A zero step still delivers values. "_" sorts before the lowercase letters, so the unnamed
    // states run first, and "a" runs before "b" although it was created later.
    module_->AdvanceBy(0);
    EXPECT_EQ((std::vector<std::string>{"_:set 0", "_:set 0", "a:set 0", "b:set 0"}), log_.events);
}

TEST_F(Animations, TemplatesAreSharedAndUnknownNamesRefused) {
    ASSERT_TRUE(module_->CreateKeyFrameAnimGetterAsTemplate("t", ADT_NUMERIC, false, false, {Key(0, 0), Key(1, 10)}));
    EXPECT_FALSE(module_->CreateKeyFrameAnimGetterAsTemplate("t", ADT_NUMERIC, false, false, {Key(0, 5)}));
    EXPECT_NE(nullptr, module_->CreateAnimationByTemplateGetter("t", new RecordingSetter(&log_, "1:"), 1));
    EXPECT_NE(nullptr, module_->CreateAnimationByTemplateGetter("t", new RecordingSetter(&log_, "2:"), 1));
    EXPECT_EQ(nullptr, module_->CreateAnimationByTemplateGetter("missing", new RecordingSetter(&log_), 1));
    // A creation call owns its setter even when it refuses, so the caller must not delete it
    // afterwards.
    EXPECT_EQ(1, log_.freed);
    module_->AdvanceBy(0.5);
    module_->AdvanceBy(1);  // both end; the template stays
    // Each state delivers its value and its end before the next one runs. The final 10 also shows
    // that the refused second template did not replace the first one's keys.
    EXPECT_EQ((std::vector<std::string>{"1:set 5", "2:set 5", "1:set 10", "1:end", "2:set 10", "2:end"}),
              log_.events);
    EXPECT_EQ(1u, module_->GetManager().TemplateCount());
    EXPECT_NE(nullptr, module_->CreateAnimationByTemplateGetter("t", new RecordingSetter(&log_), 1));
}

TEST_F(Animations, ASetterThatFailsStopsItsAnimationAtTheEndOfTheUpdate) {
    auto* setter = new RecordingSetter(&log_);
    // A non-zero result reports failure. The ramp gives 10 after one second and 20 after two, so
    // the second call fails.
    setter->onSet = [](const AnimValue& v) { return v.c0 >= 20 ? 1 : 0; };
    Ramp(setter, 0, 100, 10, true);
    for (int i = 0; i < 5; ++i) module_->AdvanceBy(1);
    // No "end" is logged: a failed animation is dropped without its end handler. Since it loops,
    // it could not have finished by itself.
    EXPECT_EQ((std::vector<std::string>{"set 10", "set 20"}), log_.events);
    EXPECT_EQ(0u, States());
}

TEST_F(Animations, NothingCanBeCreatedFromInsideASetter) {
    auto* setter = new RecordingSetter(&log_);
    int refused = 0;
    setter->onSet = [&](const AnimValue&) {
        refused += Ramp(new RecordingSetter(&log_), 0, 1, 1) == nullptr;
        refused += module_->CreateAnimationByCustomGetter(new KeyFrameAnimValGetter(ADT_NUMERIC, false, false),
                                                          new RecordingSetter(&log_), 1) == nullptr;
        refused += module_->CreateAnimationByTemplateGetter("none", new RecordingSetter(&log_), 1) == nullptr;
        return 0;
    };
    Ramp(setter, 0, 1, 5);
    module_->AdvanceBy(1);
    EXPECT_EQ(3, refused);
    // One setter is freed for each refused call; the running animation keeps its own.
    EXPECT_EQ(3, log_.freed);
    EXPECT_EQ(1u, States());
}

TEST_F(Animations, AnEndHandlerMayChainANewAnimation) {
    auto* first = new RecordingSetter(&log_, "1:");
    first->onEnd = [&] { EXPECT_NE(nullptr, Ramp(new RecordingSetter(&log_, "2:"), 7, 8, 1)); };
    Ramp(first, 0, 1, 1);
    module_->AdvanceBy(2);
    // The chained animation does not run in the update that created it. This zero step gives its
    // first value, 7, at time 0; an earlier run would have logged a second "2:" event.
    module_->AdvanceBy(0);
    EXPECT_EQ((std::vector<std::string>{"1:set 1", "1:end", "2:set 7"}), log_.events);
}

TEST_F(Animations, ClearingFromInsideASetterOrEndHandlerIsSafeAndNothingRunsAfterIt) {
    for (bool fromEnd : {false, true}) {
        SCOPED_TRACE(fromEnd ? "end handler" : "setter");
        // The setters keep a pointer to log_, so it is assigned in place. Those of the previous
        // round are already freed and cannot disturb the new count.
        log_ = SetterLog();
        module_->CreateKeyFrameAnimGetterAsTemplate("shared", ADT_NUMERIC, true, false, {Key(0, 0), Key(1, 1)});
        module_->CreateAnimationByTemplateGetterWithName("a", "shared", new RecordingSetter(&log_, "a:"), 1);
        auto* clearer = new RecordingSetter(&log_, "b:");
        if (fromEnd) clearer->onEnd = [&] { module_->ClearAllInfo(); };
        else clearer->onSet = [&](const AnimValue&) {
            module_->ClearAllInfo();
            return 0;
        };
        Ramp(clearer, 0, 1, 0.5, false, "b");
        module_->CreateAnimationByTemplateGetterWithName("c", "shared", new RecordingSetter(&log_, "c:"), 1);
        // The names fix the order a, b, c, so the clear happens after "a" has run and before "c".
        // The one-second step also passes b's 0.5 s period, so "b:end" would follow its value if
        // the setter had not cleared everything.
        module_->AdvanceBy(1);
        EXPECT_EQ(fromEnd ? (std::vector<std::string>{"a:set 1", "b:set 1", "b:end"})
                          : (std::vector<std::string>{"a:set 1", "b:set 1"}),
                  log_.events);
        EXPECT_EQ(0u, States());
        EXPECT_EQ(0u, module_->GetManager().TemplateCount());
        EXPECT_EQ(3, log_.freed);
        module_->AdvanceBy(1);
        // The count stays at 3 after another update, so each setter was freed exactly once.
        EXPECT_EQ(3, log_.freed);
    }
    // Outside an update clearing is immediate.
    Ramp(new RecordingSetter(&log_), 0, 1, 1);
    module_->ClearAllInfo();
    EXPECT_EQ(0u, States());
    // Three come from the last round and one from the clear just above, which needed no update to
    // take effect.
    EXPECT_EQ(4, log_.freed);
}

TEST_F(Animations, AnUpdateFromInsideASetterIsIgnored) {
    auto* setter = new RecordingSetter(&log_);
    setter->onSet = [&](const AnimValue&) {
        // If this nested step were carried out, it would push the 10 s ramp past its end and call
        // this setter again from within itself.
        module_->AdvanceBy(100);
        return 0;
    };
    AnimationState* state = Ramp(setter, 0, 10, 10);
    module_->AdvanceBy(1);
    EXPECT_DOUBLE_EQ(1, state->GetTimePosition());
    EXPECT_EQ(1u, log_.events.size());
}

}  // namespace

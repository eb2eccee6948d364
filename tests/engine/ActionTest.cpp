// The action runner and the plain actions, driven by the frame driver's main
// loop on a virtual clock: timing, order within a frame, who holds whom, and
// actions that stop things or remove their target from inside a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "eng/ActionRunner.h"
#include "eng/BasicActions.h"
#include "eng/Clock.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/NodeAction.h"
#include "eng/Scheduler.h"

namespace eng {
namespace {

// A quarter second is a power of two, so four frames add up to exactly one second and the expected
// positions need no slack for rounding in the clock.
constexpr uint64_t kFrameMicros = 250000;  // dt 0.25 s, exact in binary

// An untimed action whose step runs a test's code; it counts its stops and
// tells when it dies.
class ProbeAction : public NodeAction {
public:
    // The log is borrowed, and the destructor still writes to it, so the vector must outlive the
    // probe. The fixture sees to that by draining the pool in TearDown, while its log member still
    // exists.
    static ProbeAction* create(std::vector<std::string>* log, const std::string& name) {
        auto* probe = new ProbeAction();
        probe->log_ = log;
        probe->name_ = name;
        probe->autorelease();
        return probe;
    }
    ~ProbeAction() override { log_->push_back(name_ + " freed"); }
    void step(float dt) override {
        ++steps;
        log_->push_back(name_ + " step");
        // The callback runs after the count is raised and the line is logged, so a test that asks
        // for steps == 1 acts in the first step only.
        if (onStep) onStep(this);
    }
    // Counts every call, repeated ones too, so a runner that stopped an action twice would show up
    // as stops == 2. The base class gets its turn last, after onStop has run.
    void stop() override {
        ++stops;
        log_->push_back(name_ + " stop");
        if (onStop) onStop(this);
        NodeAction::stop();
    }
    // Stays false until a test sets the flag, so by default a probe runs until something stops it.
    bool isDone() const override { return done; }

    std::function<void(ProbeAction*)> onStep, onStop;
    int steps = 0, stops = 0;
    bool done = false;

private:
    ProbeAction() = default;
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

// A node that tells when it dies.
class ProbeNode : public Node {
public:
    static ProbeNode* create(std::vector<std::string>* log, const std::string& name) {
        auto* node = new ProbeNode();
        node->log_ = log;
        node->name_ = name;
        node->autorelease();
        return node;
    }
    // The log line is how a test learns of the node's death, since the pointer itself may not be
    // read after that.
    ~ProbeNode() override { log_->push_back(name_ + " freed"); }

private:
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

// A scheduler target at the services' priority that logs its updates.
class ServiceProbe : public Ref {
public:
    explicit ServiceProbe(std::vector<std::string>* log) : log_(log) {}
    void update(float) override { log_->push_back("service"); }

private:
    std::vector<std::string>* log_;
};

class ActionTest : public ::testing::Test {
protected:
    // The manual clock goes in before the driver is first asked for, so the time the driver reads
    // is virtual from the start.
    void SetUp() override {
        Clock::set(&clock);
        driver = FrameDriver::shared();
        scene = Scene::create();
        driver->runWithScene(scene);
        driver->mainLoop();  // the scene is in: its nodes are running from now on
        ASSERT_TRUE(scene->isRunning());
    }
    void TearDown() override {
        // The driver goes first, while the clock it was given is still installed. The clock is a
        // member of this fixture, so the global pointer to it has to be cleared before the fixture
        // dies. The pool is drained last, while the log can still take the "freed" lines.
        FrameDriver::destroy();
        Clock::set(nullptr);
        AutoreleasePool::current().drain();
    }
    // One main loop whose dt is 0.25 s.
    void Frame() {
        // Time moves before the loop runs, so this very loop sees the 0.25 s and not the one after
        // it.
        clock.advanceMicros(kFrameMicros);
        driver->mainLoop();
    }
    // A node on the stage.
    Node* OnStage(Node* node = nullptr) {
        // The returned pointer is borrowed: the scene's reference keeps the node alive, so it is
        // good only while the node stays in the tree or something else holds it.
        if (!node) node = Node::create();
        scene->addChild(node);
        return node;
    }
    // Compares whole lines, so "first stop" does not match "first step" or "first freed".
    int Count(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }
    bool Logged(const std::string& line) const { return Count(line) > 0; }

    ManualClock clock;
    FrameDriver* driver = nullptr;
    Scene* scene = nullptr;
    std::vector<std::string> log;
};

// A move of 1 s needs five frames of 0.25 s, because the first step only marks time zero. At the
// second frame 0.25 s have passed, which gives x = 25 and y = -10; at the fifth the full second
// gives 100 and -40.
TEST_F(ActionTest, ATimedActionCountsItsFirstStepAsTimeZeroThenAddsEachFramesDt) {
    Node* node = OnStage();
    MoveByAction* move = MoveByAction::create(1, 100, -40);
    // Without this reference the action would die when the runner lets it go, and the checks after
    // the loop would read freed memory.
    move->retain();
    node->runAction(move);
    EXPECT_EQ(node->getRunningActionCount(), 1u);
    const float expectedX[] = {0, 25, 50, 75, 100};
    for (float x : expectedX) {
        Frame();
        EXPECT_FLOAT_EQ(node->getPosition().x, x);
        EXPECT_FLOAT_EQ(node->getPosition().y, -40 * x / 100);
    }
    // Done at its fifth step: stopped and let go by the runner.
    EXPECT_EQ(node->getRunningActionCount(), 0u);
    EXPECT_FALSE(move->isRunning());
    EXPECT_EQ(move->getTarget(), nullptr);
    // For the count to be down to one, both the runner's reference and the one left to the
    // autorelease pool by create must be gone by now.
    EXPECT_EQ(move->retainCount(), 1u);  // only the test's own reference is left
    Frame();
    EXPECT_FLOAT_EQ(node->getPosition().x, 100);
    move->release();
}

// With a delay of 0.3 s the frames bring the elapsed time to 0, 0.25 and 0.5 s. The third frame
// ends the delay with 0.2 s to spare, and the move gets those at once: x = 20, then 45, 70, 95 and
// at last 100, not 120. A move inside a sequence therefore does not lose its first frame to time
// zero, unlike one that is run alone.
TEST_F(ActionTest, ASequenceHandsTheTimeLeftOverToItsNextPartInTheSameStep) {
    struct Case {
        const char* what;
        std::vector<float> delays;  // seconds of a delay part, or -1 for a call part
        std::vector<float> expectedX;  // after each frame
    };
    // The move part is always last: 1 s over 100 points.
    const Case cases[] = {
        {"delay 0.5 then move", {0.5f}, {0, 0, 0, 25, 50, 75, 100}},
        {"delay 0.3 then move: 0.2 s left over", {0.3f}, {0, 0, 20, 45, 70, 95, 100}},
        {"two calls then move, all in the first step", {-1, -1}, {0, 25, 50, 75, 100}},
        {"delay 0.1, delay 0.1 then move", {0.1f, 0.1f}, {0, 5, 30, 55, 80, 100}},
    };
    for (const Case& c : cases) {
        Node* node = OnStage();
        int calls = 0;
        std::vector<NodeAction*> parts;
        for (float seconds : c.delays) {
            // The lambda refers to a counter local to this round of the loop, so the sequence has
            // to be finished before the round ends. The check for zero running actions below
            // confirms that it is.
            if (seconds < 0) parts.push_back(CallAction::create([&calls](Node*) { ++calls; }));
            else parts.push_back(DelayAction::create(seconds));
        }
        parts.push_back(MoveByAction::create(1, 100, 0));
        SequenceAction* sequence = SequenceAction::create(parts);
        ASSERT_NE(sequence, nullptr) << c.what;
        node->runAction(sequence);
        const int callParts = static_cast<int>(std::count(c.delays.begin(), c.delays.end(), -1.0f));
        for (size_t frame = 0; frame < c.expectedX.size(); ++frame) {
            Frame();
            EXPECT_NEAR(node->getPosition().x, c.expectedX[frame], 1e-4) << c.what << ", frame " << frame;
            if (frame == 0) EXPECT_EQ(calls, callParts) << c.what << ": calls take no time";
        }
        EXPECT_EQ(node->getRunningActionCount(), 0u) << c.what;
    }
    // Refused: no parts, a null part, one object twice, a part already running.
    DelayAction* delay = DelayAction::create(1);
    EXPECT_EQ(SequenceAction::create({}), nullptr);
    EXPECT_EQ(SequenceAction::create({delay, nullptr}), nullptr);
    EXPECT_EQ(SequenceAction::create({delay, delay}), nullptr);
    // Once the delay runs on a node of its own it is taken, so a sequence may not claim it as a
    // part as well.
    OnStage()->runAction(delay);
    EXPECT_EQ(SequenceAction::create({delay}), nullptr);
}

TEST_F(ActionTest, ActionsStepAfterTheScheduledServicesAndThoseRunDuringAPassWaitForTheNext) {
    ServiceProbe service(&log);
    driver->getScheduler()->scheduleUpdateForTarget(&service, kSystemPriority, false);
    Node* node = OnStage();
    ProbeAction* first = ProbeAction::create(&log, "first");
    ProbeAction* later = ProbeAction::create(&log, "later");
    // Captures by reference are fine here because the probe is stepped only by the two frames of
    // this test, while node and later are still in scope.
    first->onStep = [&](ProbeAction* self) {
        if (self->steps == 1) node->runAction(later);  // run from inside the pass
    };
    node->runAction(first);  // before the main loop, as a script's Update does
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"service", "first step"}));
    // Being accepted and being stepped are two things: later counts as running at once, though the
    // pass that was under way left it out of its steps.
    EXPECT_TRUE(later->isRunning());
    log.clear();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"service", "first step", "later step"}));
    // The service lives on this test's stack, so the scheduler must let go of it before the
    // function returns. Destroying the driver in TearDown would come too late.
    driver->getScheduler()->unscheduleUpdateForTarget(&service);
}

TEST_F(ActionTest, ActionsOfANodeOffTheStageOrOfAPausedDriverWait) {
    Node* offStage = Node::create();
    ProbeAction* probe = ProbeAction::create(&log, "probe");
    // A node without a parent may be given actions. The runner holds the node and the action, so
    // both last through the frames below although nothing else keeps them.
    offStage->runAction(probe);
    Frame();
    Frame();
    EXPECT_EQ(probe->steps, 0);
    OnStage(offStage);
    Frame();
    // One step and not three: the frames spent off the stage are not made up for.
    EXPECT_EQ(probe->steps, 1);
    // The virtual clock still moves on during the pause, so it is the driver that holds the
    // actions back and not a lack of time.
    driver->pause();
    Frame();
    EXPECT_EQ(probe->steps, 1);
    driver->resume();
    Frame();
    EXPECT_EQ(probe->steps, 2);
    // Taken off without cleanup (it may come back): still there, not stepped.
    offStage->retain();
    // The false asks for no cleanup, and that is what keeps the action. A plain removeFromParent
    // stops the actions, as the test of leaving the tree for good shows.
    scene->removeChild(offStage, false);
    Frame();
    EXPECT_EQ(probe->steps, 2);
    EXPECT_EQ(offStage->getRunningActionCount(), 1u);
    offStage->release();
}

TEST_F(ActionTest, TheRunnerHoldsItsActionsAndTargetsAndAFinishedActionIsStoppedOnceThenFreed) {
    ProbeNode* node = ProbeNode::create(&log, "node");
    OnStage(node);
    ProbeAction* probe = ProbeAction::create(&log, "probe");
    node->runAction(probe);
    AutoreleasePool::current().drain();  // the creators' references are gone
    EXPECT_EQ(probe->retainCount(), 1u);  // the runner's
    EXPECT_EQ(node->retainCount(), 2u);   // the scene's and the runner's
    // Set before the first step, yet the action is still stepped once: the runner asks isDone
    // after a step, so the log has to read step, stop, freed.
    probe->done = true;
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"probe step", "probe stop", "probe freed"}));
    // With its last action gone the target's entry goes too, and with it the runner's hold on the
    // node, which takes the count from 2 to 1. From here on the probe pointer is dead, so only the
    // log is read.
    EXPECT_EQ(driver->getActionRunner()->targetCount(), 0u);
    EXPECT_EQ(node->retainCount(), 1u);
}

TEST_F(ActionTest, TagsFindAndStopActionsAndARunningActionCannotRunTwice) {
    Node* node = OnStage();
    Node* other = OnStage();
    ProbeAction* a = ProbeAction::create(&log, "a");
    ProbeAction* b = ProbeAction::create(&log, "b");
    a->setTag(7);
    b->setTag(7);
    node->runAction(a);
    node->runAction(b);
    // Two actions share the tag, and the one that was run first is found.
    EXPECT_EQ(node->getActionByTag(7), a);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    EXPECT_EQ(node->getActionByTag(NodeAction::kInvalidTag), nullptr);
    // Running it again, here or on another node, changes nothing.
    EXPECT_EQ(other->runAction(a), a);
    EXPECT_EQ(a->getTarget(), node);
    EXPECT_EQ(other->getRunningActionCount(), 0u);
    EXPECT_EQ(node->getRunningActionCount(), 2u);
    // Another node's action is not this node's to stop.
    other->stopAction(a);
    EXPECT_EQ(node->getRunningActionCount(), 2u);
    // Stops one action per call, the first with that tag: a goes and b, with the same tag, runs
    // on.
    node->stopActionByTag(7);
    EXPECT_EQ(a->stops, 1);
    EXPECT_EQ(node->getActionByTag(7), b);
    node->stopAction(b);
    // The second call finds nothing to stop and must not reach the action again, so b's count
    // stays at 1.
    node->stopAction(b);
    EXPECT_EQ(b->stops, 1);
    EXPECT_EQ(node->getRunningActionCount(), 0u);
    // A stopped action may be run again, from the start.
    MoveByAction* move = MoveByAction::create(1, 10, 0);
    node->runAction(move);
    Frame();
    node->stopAction(move);
    node->setPosition(0, 0);
    node->runAction(move);
    Frame();
    Frame();
    // Two frames after the restart give 0 and then 0.25 s of a 10 point move, so 2.5. Had the
    // action kept its old start, the first of them would already count and x would be 5.
    EXPECT_FLOAT_EQ(node->getPosition().x, 2.5f);
}

TEST_F(ActionTest, LeavingTheTreeForGoodStopsTheActions) {
    Node* parent = OnStage();
    Node* child = Node::create();
    parent->addChild(child);
    ProbeAction* onParent = ProbeAction::create(&log, "parent action");
    ProbeAction* onChild = ProbeAction::create(&log, "child action");
    parent->runAction(onParent);
    child->runAction(onChild);
    // The removal makes the runner drop both actions, so the test keeps its own references to read
    // the counters afterwards.
    onParent->retain();
    onChild->retain();
    // Cleanup goes down the whole subtree and takes effect at once: the child's action is stopped
    // too, before another frame has run.
    parent->removeFromParent();
    EXPECT_EQ(onParent->stops, 1);
    EXPECT_EQ(onChild->stops, 1);
    EXPECT_EQ(driver->getActionRunner()->targetCount(), 0u);
    Frame();
    EXPECT_EQ(onParent->steps + onChild->steps, 0);
    onParent->release();
    onChild->release();
}

// Each case: what the first of three actions on one target does in its step.
TEST_F(ActionTest, AStepMayStopActionsOrRemoveAndFreeItsTarget) {
    struct Case {
        const char* what;
        std::function<void(ProbeAction* self, Node* target, ProbeAction* next)> step;
        // firstStops: the first action is stopped exactly once and freed by the end of the frame.
        // nextStepped: the second one still gets its step in the same pass. targetDies: the node
        // is freed within that frame, so its pointer may not be used again.
        bool firstStops, nextStepped, targetDies;
    };
    // In the last case stop is called on the action itself, past the node and the runner. The
    // runner must then drop the action without a second stop, which is why the count is still
    // expected to be 1.
    const Case cases[] = {
        {"stops itself", [](ProbeAction* self, Node* target, ProbeAction*) { target->stopAction(self); }, true, true,
         false},
        {"stops the next action", [](ProbeAction*, Node* target, ProbeAction* next) { target->stopAction(next); },
         false, false, false},
        {"stops every action", [](ProbeAction*, Node* target, ProbeAction*) { target->stopAllActions(); }, true,
         false, false},
        {"removes its target", [](ProbeAction*, Node* target, ProbeAction*) { target->removeFromParent(); }, true,
         false, true},
        {"calls its own stop", [](ProbeAction* self, Node*, ProbeAction*) { self->stop(); }, true, true, false},
    };
    for (const Case& c : cases) {
        log.clear();
        ProbeNode* target = ProbeNode::create(&log, "target");
        OnStage(target);
        ProbeAction* first = ProbeAction::create(&log, "first");
        ProbeAction* next = ProbeAction::create(&log, "next");
        ProbeAction* third = ProbeAction::create(&log, "third");
        first->onStep = [&c, target, next](ProbeAction* self) {
            // Done in the first step only. In the case that stops the next action, that action may
            // be freed by the second frame, and calling in again would use a dead pointer.
            if (self->steps == 1) c.step(self, target, next);
        };
        for (ProbeAction* action : {first, next, third}) target->runAction(action);
        AutoreleasePool::current().drain();  // only the scene and the runner hold anything now
        Frame();
        // The three were run in the order first, next, third, so next's turn comes after the
        // change was made, in the same pass.
        EXPECT_EQ(Logged("next step"), c.nextStepped) << c.what;
        EXPECT_EQ(Count("first stop"), c.firstStops ? 1 : 0) << c.what;
        // The step that stops the action is still on the call stack at that point. Freeing the
        // action there would destroy the std::function that is being executed, so its release has
        // to wait.
        EXPECT_EQ(Logged("first freed"), c.firstStops) << c.what << ": let go after the pass";
        if (c.targetDies) {
            EXPECT_TRUE(Logged("target freed")) << c.what;
            EXPECT_EQ(driver->getActionRunner()->targetCount(), 0u);
            // The target is gone, so the code below, which calls into it, has to be skipped.
            continue;
        }
        if (!c.firstStops) {
            // The first action was not stopped here, so its pointer is still good, and a second
            // step shows that losing its neighbour did not end its run.
            Frame();
            EXPECT_EQ(first->steps, 2) << c.what;
        }
        target->removeFromParent();
        Frame();
        EXPECT_TRUE(Logged("target freed")) << c.what;
        EXPECT_EQ(driver->getActionRunner()->targetCount(), 0u);
    }
}

TEST_F(ActionTest, ACallFromASequenceMayTearDownItsOwnTargetAndSequence) {
    struct Case {
        const char* what;
        std::function<void(Node*)> call;
        // removes: the call itself takes the target off the scene, so the test may not touch it
        // again. goesOn: the sequence survives the call and reaches its last part.
        bool removes, goesOn;
    };
    const Case cases[] = {
        {"removes the target", [](Node* target) { target->removeFromParent(); }, true, false},
        {"stops every action", [](Node* target) { target->stopAllActions(); }, false, false},
        {"runs a new action on the target", [](Node* target) { target->runAction(MoveByAction::create(1, 5, 0)); },
         false, true},
    };
    for (const Case& c : cases) {
        log.clear();
        ProbeNode* target = ProbeNode::create(&log, "target");
        OnStage(target);
        ProbeAction* after = ProbeAction::create(&log, "after");
        // The last part is a probe that is never done, so a sequence that gets that far stays in
        // it and keeps running.
        SequenceAction* sequence =
            SequenceAction::create({DelayAction::create(0.25f), CallAction::create(c.call), after});
        target->runAction(sequence);
        // Now the runner's reference is what keeps the sequence alive, so a call that stops it
        // does so from within the sequence's own step.
        AutoreleasePool::current().drain();
        Frame();
        Frame();  // the delay ends and the call runs in this step
        Frame();
        EXPECT_EQ(Logged("after step"), c.goesOn) << c.what;
        // The two are the sequence, waiting in its last part, and the new move, which needs 1 s
        // and has only just begun.
        if (c.goesOn) EXPECT_EQ(target->getRunningActionCount(), 2u) << c.what;
        // Only a target that is still in the tree needs taking off, to let the last check see it
        // die.
        if (!c.removes) target->removeFromParent();
        Frame();
        EXPECT_TRUE(Logged("target freed")) << c.what;
    }
}

TEST_F(ActionTest, CopiesKeepTheSettingsAndStartAfresh) {
    Node* node = OnStage();
    int calls = 0;
    SequenceAction* original = SequenceAction::create(
        {MoveByAction::create(0.5f, 40, 0), CallAction::create([&calls](Node*) { ++calls; })});
    original->setTag(3);
    node->runAction(original);
    Frame();
    Frame();
    // Taken while the original is halfway: two frames are 0.25 s of its 0.5 s move. The copy must
    // take over the tag and the parts but none of that progress.
    auto* copy = dynamic_cast<SequenceAction*>(original->copyWithZone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTag(), 3);
    EXPECT_FALSE(copy->isRunning());
    // The call part adds nothing, so the sequence is as long as its move.
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);
    Node* second = OnStage();
    second->runAction(copy);
    // The copy needs three frames, at 0, 0.25 and 0.5 s, and the original ends in the first of
    // these. The fourth is spare and must change nothing.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FLOAT_EQ(node->getPosition().x, 40);
    EXPECT_FLOAT_EQ(second->getPosition().x, 40);
    EXPECT_EQ(calls, 2);  // each ran its own copy of the call
}

}  // namespace
}  // namespace eng

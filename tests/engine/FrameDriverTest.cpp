/*
 * Runs a frame driver by hand, one main loop at a time on a manual clock, and checks scene
 * changes, frame times and hooks. The fixture makes a new driver for the test and destroys it
 * afterwards. Scene calls only queue a change, which the next loop carries out, so the tests
 * compare the state before and after that loop. Scenes write their enter and exit calls to a
 * shared log, and object ids noted while an object is alive show later whether it was freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/Clock.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/Scheduler.h"

namespace eng {
namespace {

// A scene that logs its enter and exit by name.
class LoggedScene : public Scene {
public:
    // Hands the creating reference to the autorelease pool. The main loop drains that pool at its
    // end, so the scene must be given to the driver before the next loop finishes or the pointer
    // dangles.
    static LoggedScene* create(std::string name, std::vector<std::string>* log) {
        auto* scene = new LoggedScene();
        scene->name = std::move(name);
        scene->log = log;
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        Scene::onEnter();
        log->push_back("enter " + name);
    }
    void onExit() override {
        Scene::onExit();
        log->push_back("exit " + name);
    }
    std::string name;
    std::vector<std::string>* log = nullptr;
};

using Log = std::vector<std::string>;

class FrameDriverTest : public ::testing::Test {
protected:
    // The manual clock goes in before the driver exists, so the driver sees test time from its
    // first frame.
    void SetUp() override {
        Clock::set(&clock);
        driver = FrameDriver::shared();
    }
    // The driver and the pool let go of their scenes while the log those scenes point to still
    // exists. The init hook is static and may capture a test's locals, and the clock is a member,
    // so both are unset before the fixture dies.
    void TearDown() override {
        FrameDriver::destroy();
        FrameDriver::setInitHook(nullptr);
        Clock::set(nullptr);
        AutoreleasePool::current().drain();
    }
    LoggedScene* scene(const std::string& name) { return LoggedScene::create(name, &log); }

    ManualClock clock;
    FrameDriver* driver = nullptr;
    Log log;
};

TEST_F(FrameDriverTest, SceneSwitchesHappenAtTheNextLoop) {
    LoggedScene* first = scene("first");
    driver->runWithScene(first);
    EXPECT_EQ(driver->getRunningScene(), nullptr);
    driver->mainLoop();
    EXPECT_EQ(driver->getRunningScene(), first);
    EXPECT_TRUE(first->isRunning());

    // Noted now because the pointer may not be dereferenced once the swap has freed the scene.
    const uint64_t firstId = first->objectId();
    LoggedScene* second = scene("second");
    driver->replaceScene(second);
    EXPECT_TRUE(Ref::isLive(firstId)) << "the replaced scene lives until the swap";
    EXPECT_EQ(driver->getRunningScene(), first);
    driver->mainLoop();
    EXPECT_EQ(driver->getRunningScene(), second);
    EXPECT_FALSE(Ref::isLive(firstId));
    EXPECT_EQ(driver->sceneCount(), 1u);
    // The old scene exits before the new one enters.
    EXPECT_EQ(log, (Log{"enter first", "exit first", "enter second"}));
}

TEST_F(FrameDriverTest, PushKeepsTheCoveredSceneAndPopReturnsToIt) {
    LoggedScene* base = scene("base");
    driver->runWithScene(base);
    driver->mainLoop();
    LoggedScene* top = scene("top");
    const uint64_t baseId = base->objectId(), topId = top->objectId();
    driver->pushScene(top);
    driver->mainLoop();
    EXPECT_EQ(driver->sceneCount(), 2u);
    // The covered scene has exited but stays on the stack, whose reference keeps it alive for the
    // pop.
    EXPECT_TRUE(Ref::isLive(baseId));
    EXPECT_FALSE(base->isRunning());

    driver->popScene();
    driver->mainLoop();
    EXPECT_EQ(driver->getRunningScene(), base);
    EXPECT_FALSE(Ref::isLive(topId));
    EXPECT_FALSE(driver->isEnded());
    EXPECT_EQ(log, (Log{"enter base", "exit base", "enter top", "exit top", "enter base"}));
}

TEST_F(FrameDriverTest, ReplacingTwiceBeforeALoopDropsTheSceneThatNeverRan) {
    driver->runWithScene(scene("first"));
    driver->mainLoop();
    LoggedScene* skipped = scene("skipped");
    const uint64_t skippedId = skipped->objectId();
    driver->replaceScene(skipped);
    // Supersedes the queued scene before a loop could enter it, so the log shows neither an enter
    // nor an exit for it.
    driver->replaceScene(scene("final"));
    driver->mainLoop();
    EXPECT_FALSE(Ref::isLive(skippedId));
    EXPECT_EQ(log, (Log{"enter first", "exit first", "enter final"}));
}

TEST_F(FrameDriverTest, PoppingTheLastSceneEndsTheDriver) {
    LoggedScene* only = scene("only");
    const uint64_t id = only->objectId();
    driver->runWithScene(only);
    driver->mainLoop();
    // Popping is queued like the other changes: the driver ends in the next loop, not in this
    // call.
    driver->popScene();
    EXPECT_FALSE(driver->isEnded());
    driver->mainLoop();
    EXPECT_TRUE(driver->isEnded());
    EXPECT_FALSE(Ref::isLive(id));
    EXPECT_EQ(driver->sceneCount(), 0u);
}

TEST_F(FrameDriverTest, EndReleasesEveryStackedSceneAtTheNextLoop) {
    LoggedScene* below = scene("below");
    driver->runWithScene(below);
    driver->mainLoop();
    LoggedScene* above = scene("above");  // created after the drain that would free it
    const uint64_t belowId = below->objectId(), aboveId = above->objectId();
    driver->pushScene(above);
    driver->mainLoop();
    // Drops the entries from building the stack, so that the final check sees just what ending
    // writes.
    log.clear();

    driver->end();
    EXPECT_TRUE(Ref::isLive(belowId));
    EXPECT_TRUE(Ref::isLive(aboveId));
    EXPECT_FALSE(driver->isEnded());
    driver->mainLoop();
    EXPECT_TRUE(driver->isEnded());
    EXPECT_FALSE(Ref::isLive(belowId));
    EXPECT_FALSE(Ref::isLive(aboveId));
    EXPECT_EQ(driver->getRunningScene(), nullptr);
    // The lower scene already exited when it was covered, so ending frees it without a second
    // exit.
    EXPECT_EQ(log, (Log{"exit above"}));
}

// Records the dt it is updated with and may act.
struct DtProbe : Ref {
    void update(float dt) override {
        seen.push_back(dt);
        // Runs after the dt is stored; an empty action is skipped.
        if (action) action();
    }
    std::vector<float> seen;
    std::function<void()> action;
};

TEST_F(FrameDriverTest, FrameTimeComesFromTheClockAndStopsWhilePaused) {
    // Not autoreleased: the test owns this reference and gives it up at the end, after
    // unscheduling the probe.
    auto* probe = new DtProbe();
    driver->getScheduler()->scheduleUpdateForTarget(probe, 0, false);
    driver->mainLoop();
    EXPECT_EQ(driver->getDeltaTime(), 0.0f) << "the first frame has no dt";
    clock.advanceMicros(250000);
    driver->mainLoop();
    EXPECT_FLOAT_EQ(driver->getDeltaTime(), 0.25f);

    driver->pause();
    // This half second must not show up in a later dt.
    clock.advanceMicros(500000);
    driver->mainLoop();
    EXPECT_EQ(driver->getDeltaTime(), 0.0f);
    driver->resume();
    clock.advanceMicros(125000);
    driver->mainLoop();  // the first frame after a pause has no dt either
    clock.advanceMicros(125000);
    driver->mainLoop();
    EXPECT_FLOAT_EQ(driver->getDeltaTime(), 0.125f);

    // Five frames but four updates: the paused frame counts in the total without reaching the
    // probe. The 0.5 s of the pause and the first 0.125 s after it are dropped, so the last dt is
    // 0.125 and not 0.75.
    EXPECT_EQ(probe->seen, (std::vector<float>{0.0f, 0.25f, 0.0f, 0.125f})) << "no updates while paused";
    EXPECT_EQ(driver->getTotalFrames(), 5u);
    driver->getScheduler()->unscheduleUpdateForTarget(probe);
    probe->release();
}

TEST_F(FrameDriverTest, ASceneReplacedDuringTheUpdatesRunsInTheSameFrame) {
    driver->runWithScene(scene("first"));
    driver->mainLoop();
    auto* probe = new DtProbe();
    // Created after the first loop's drain, so the pool keeps it alive until the probe hands it to
    // the driver.
    LoggedScene* next = scene("next");
    probe->action = [&] {
        if (driver->getRunningScene() != next) driver->replaceScene(next);
    };
    driver->getScheduler()->scheduleUpdateForTarget(probe, 0, false);
    driver->mainLoop();
    // One loop is enough because the updates run before the queued scene is swapped in.
    EXPECT_EQ(driver->getRunningScene(), next);
    driver->getScheduler()->unscheduleUpdateForTarget(probe);
    probe->release();
}

TEST_F(FrameDriverTest, LoopEndsWithTheHookAfterTheFrameCountThenDrainsThePool) {
    std::vector<unsigned> framesSeenByHook;
    uint64_t autoreleasedId = 0;
    driver->setManualUpdateHook([&] {
        framesSeenByHook.push_back(driver->getTotalFrames());
        // The node belongs to the pool alone and dies in the drain that follows the hook, so its
        // id is kept instead of its pointer.
        autoreleasedId = Node::create()->objectId();
    });
    driver->mainLoop();
    driver->mainLoop();
    EXPECT_EQ(framesSeenByHook, (std::vector<unsigned>{1, 2}));
    EXPECT_FALSE(Ref::isLive(autoreleasedId));
}

TEST_F(FrameDriverTest, InitHookRunsOnceWhenTheDriverIsCreated) {
    // SetUp has already created a driver, and the hook runs only on creation.
    FrameDriver::destroy();
    int runs = 0;
    FrameDriver* seen = nullptr;
    FrameDriver::setInitHook([&](FrameDriver& d) {
        ++runs;
        seen = &d;
        EXPECT_NE(d.getScheduler(), nullptr);
        EXPECT_NE(d.getKeypadDispatcher(), nullptr);
    });
    EXPECT_EQ(FrameDriver::existing(), nullptr);
    FrameDriver* created = FrameDriver::shared();
    // Returns the existing driver, so the run count stays at one.
    FrameDriver::shared();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, created);
}

TEST_F(FrameDriverTest, SettingsAndHooks) {
    EXPECT_FLOAT_EQ(driver->getWinSize().width, 960);
    EXPECT_FLOAT_EQ(driver->getWinSize().height, 640);
    EXPECT_TRUE(driver->setCustomFontType("bold"));
    EXPECT_TRUE(driver->setCustomFontSize(18));
    EXPECT_EQ(driver->customFontType, "bold");
    EXPECT_EQ(driver->customFontSize, 18);
    std::vector<bool> reloads;
    driver->reloadScripts(true);  // no hook yet: nothing happens
    driver->setScriptReloadHook([&](bool report) { reloads.push_back(report); });
    driver->reloadScripts(false);
    // The earlier call with true was dropped, not kept until a hook was set.
    EXPECT_EQ(reloads, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace eng

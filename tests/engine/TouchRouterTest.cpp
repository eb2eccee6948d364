/*
 * Checks how touches travel from the router to handlers in a node tree, how nodes convert between
 * coordinate spaces, how typed text reaches its target, and how window size and DPI are worked
 * out. The touch tests hang logging handlers in a running scene, send single-finger phases through
 * the router and compare one shared log, so both the calls and their order are checked.
 * FrameDriver, the autorelease pool, the shell bridge and the shared view outlive a single test.
 * Each test that touches them therefore has to put them back before the next one runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Node.h"
#include "eng/ShellBridge.h"
#include "eng/TextInput.h"
#include "eng/TouchRouter.h"

namespace eng {
namespace {

using Log = std::vector<std::string>;

// A handler on its own node that logs what it hears and claims as told.
class Probe : public Node, public TouchHandler {
public:
    // Returns an autoreleased probe, so after the pool drains only a reference such as the
    // parent's keeps it alive.
    static Probe* create(std::string name, Log* log, bool claims = true) {
        auto* probe = new Probe();
        probe->name = std::move(name);
        probe->log = log;
        probe->claims = claims;
        probe->autorelease();
        return probe;
    }
    Node* touchNode() override { return this; }
    bool touchBegan(Touch* touch) override {
        log->push_back(name + " began " + std::to_string(touch->getId()));
        // Runs after the log entry but before the claim is returned, so a test can change the
        // router while it is still asking handlers.
        if (onBegan) onBegan();
        return claims;
    }
    void touchMoved(Touch* touch) override {
        log->push_back(name + " moved " + std::to_string(touch->getId()));
        if (onMoved) onMoved(touch);
    }
    void touchEnded(Touch* touch) override { log->push_back(name + " ended " + std::to_string(touch->getId())); }
    void touchCancelled(Touch* touch) override {
        log->push_back(name + " cancelled " + std::to_string(touch->getId()));
    }
    int touchPriority() const override { return priority; }
    bool swallowsTouches() const override { return swallows; }
    bool isTouchContainer() const override { return container; }

    std::string name;
    Log* log = nullptr;
    // Tests set these fields after the probe is registered and still expect them to count, so the
    // router has to read them when a touch arrives, not when the handler is added.
    bool claims = true, swallows = true, container = false;
    int priority = 0;
    std::function<void()> onBegan;
    std::function<void(Touch*)> onMoved;
};

class TouchRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        FrameDriver::shared()->runWithScene(scene);
        // Without this pass the scene would only be queued, and handlers outside the running scene
        // are not asked.
        FrameDriver::shared()->mainLoop();  // swaps the scene in
        router = FrameDriver::shared()->getTouchRouter();
    }
    void TearDown() override {
        // Pending releases happen while the driver and its router still exist.
        AutoreleasePool::current().drain();
        FrameDriver::destroy();
    }
    Probe* add(Node* parent, const std::string& name, int z = 0) {
        Probe* probe = Probe::create(name, &log);
        parent->addChild(probe, z);
        router->addHandler(probe);
        return probe;
    }
    void begin(int id) { tap(&TouchRouter::touchesBegan, id); }
    void move(int id) { tap(&TouchRouter::touchesMoved, id); }
    void end(int id) { tap(&TouchRouter::touchesEnded, id); }
    void cancel(int id) { tap(&TouchRouter::touchesCancelled, id); }
    // Sends one finger through the given phase. The position is the same for every call because
    // probes answer without looking at it; only the id and the phase matter.
    void tap(void (TouchRouter::*phase)(int, const int*, const float*, const float*), int id) {
        const float x = 10, y = 10;
        (router->*phase)(1, &id, &x, &y);
    }

    Scene* scene = nullptr;
    TouchRouter* router = nullptr;
    Log log;
};

// Drawing order here is back, under-front, front, late, and asking runs backwards through it
// within one priority. Back claims and swallows touch 0, so late is not reached.
TEST_F(TouchRouterTest, AsksByPriorityThenTopmostFirstAndStopsAtASwallowingClaim) {
    Probe* back = add(scene, "back");
    Probe* front = add(scene, "front", 2);
    Probe* under = add(front, "under-front", -1);  // drawn before its parent
    front->claims = false;
    under->claims = false;
    Probe* late = add(scene, "late", 5);
    late->priority = 1;  // asked after every priority-0 handler, though drawn last
    begin(0);
    EXPECT_EQ(log, (Log{"front began 0", "under-front began 0", "back began 0"}));

    log.clear();
    // Only back claimed the touch, so the two that refused it hear nothing of its end.
    end(0);
    EXPECT_EQ(log, (Log{"back ended 0"}));

    // A claim that does not swallow lets the asking go on.
    log.clear();
    back->claims = false;
    front->claims = true;
    front->swallows = false;
    begin(1);
    // Front and late both hold touch 1 now, and they hear the later phases in the order in which
    // they claimed it.
    move(1);
    end(1);
    EXPECT_EQ(log, (Log{"front began 1", "under-front began 1", "back began 1", "late began 1", "front moved 1",
                        "late moved 1", "front ended 1", "late ended 1"}));
}

// By priority alone the button (-5) would come before the list (10). Being a container puts the
// list ahead of what it contains, and not swallowing lets the button be asked as well.
TEST_F(TouchRouterTest, ContainerIsAskedFirstAndCanTakeTheTouchFromWhatIsInside) {
    Probe* list = add(scene, "list");
    list->container = true;
    list->swallows = false;
    list->priority = 10;
    Probe* cell = add(list, "button");
    cell->priority = -5;
    // Runs on each move. The first call cancels the button before it hears that move; the second
    // finds no other holder and logs nothing.
    list->onMoved = [&](Touch* touch) { router->cancelTouchExcept(touch, list); };
    begin(3);
    move(3);
    move(3);
    end(3);
    EXPECT_EQ(log, (Log{"list began 3", "button began 3", "list moved 3", "button cancelled 3", "list moved 3",
                        "list ended 3"}));
}

TEST_F(TouchRouterTest, EachFingerIsItsOwnTouchAndAHolderTakesNoSecond) {
    Probe* a = add(scene, "a");
    begin(0);
    begin(1);  // a holds touch 0, so the second finger finds nobody
    end(1);
    end(0);
    EXPECT_EQ(log, (Log{"a began 0", "a ended 0"}));
    // Ending the touch releases the holder, which is then free to claim another.
    EXPECT_FALSE(router->holdsTouch(a));

    // Moves and ends of a finger that is not down reach nobody.
    log.clear();
    move(7);
    end(7);
    cancel(7);
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchRouterTest, HandlersThatLeaveOrDieAreNotCalledAgain) {
    Probe* top = add(scene, "top", 1);
    top->claims = false;
    Probe* below = add(scene, "below");
    // Removes a handler in the middle of the asking, before its turn has come; it must be skipped
    // although it was registered when the touch began.
    top->onBegan = [&] { router->removeHandler(below); };
    begin(0);
    EXPECT_EQ(log, (Log{"top began 0"}));
    end(0);

    // A holder that dies mid-touch hears nothing more; the touch still ends.
    log.clear();
    router->addHandler(below);
    // Otherwise the next touch would take below out of the router again.
    top->onBegan = nullptr;
    begin(1);
    below->removeFromParent();
    // Leaving the parent drops one reference and the drain drops the one pending since create(),
    // so below is destroyed here and its pointer must not be used afterwards.
    AutoreleasePool::current().drain();
    move(1);
    end(1);
    EXPECT_EQ(log, (Log{"top began 1", "below began 1"}));
    EXPECT_EQ(router->activeTouch(1), nullptr);

    // Handlers of nodes outside the running scene are never asked.
    log.clear();
    Probe* loose = Probe::create("loose", &log);
    router->addHandler(loose);
    begin(2);
    end(2);
    EXPECT_EQ(log, (Log{"top began 2"}));
}

// Button point (100, 50) lies (50, 25) from its anchor. Doubled that is (100, 50), turned 90
// degrees clockwise (50, -100), and moved by (200, 100) it lands on (250, 0). Converting to node
// space undoes these steps in reverse.
TEST(NodeSpace, TurnedAndScaledParentsCountInBothDirections) {
    Node* parent = Node::create();
    Node* root = Node::create();
    root->addChild(parent);
    parent->setPosition(200, 100);
    parent->setScale(2);
    parent->setRotation(90);
    Node* button = Node::create();
    parent->addChild(button);
    button->setContentSize(100, 50);
    button->setAnchorPoint(0.5f, 0.5f);
    // Inside the turned, doubled box; the second point only without the turn.
    const Vec2 inside = button->convertToNodeSpace(Vec2{200, 190});
    EXPECT_NEAR(inside.x, 5, 1e-3);
    EXPECT_NEAR(inside.y, 25, 1e-3);
    // Gives y = 70, above the 50-high box. Ignoring the turn would give (95, 25), which is inside,
    // so this point catches a lost rotation.
    const Vec2 outside = button->convertToNodeSpace(Vec2{290, 100});
    EXPECT_NEAR(outside.x, 50, 1e-3);
    EXPECT_NEAR(outside.y, 70, 1e-3);
    const Vec2 corner = button->convertToWorldSpace(Vec2{100, 50});
    EXPECT_NEAR(corner.x, 250, 1e-3);
    EXPECT_NEAR(corner.y, 0, 1e-3);
    const Vec2 back = button->convertToNodeSpace(button->convertToWorldSpace(Vec2{13, 7}));
    EXPECT_NEAR(back.x, 13, 1e-3);
    EXPECT_NEAR(back.y, 7, 1e-3);
    AutoreleasePool::current().drain();
}

class Field : public TextInputTarget {
public:
    void insertText(const std::string& utf8) override { typed += utf8; }
    std::string typed;
};

TEST(TextInputTest, TextGoesToTheFieldBeingEditedOnly) {
    TextInput* input = FrameDriver::shared()->getTextInput();
    input->insertText("lost");  // nobody edits
    {
        // The inner scope destroys the field while it is still the target, which must clear the
        // target rather than leave a dangling pointer.
        Field field;
        input->setTarget(&field);
        input->insertText("h\xC3\xA9llo");
        input->insertText("\n");
        EXPECT_EQ(field.typed, "h\xC3\xA9llo\n");
    }
    EXPECT_EQ(input->target(), nullptr);  // the field left as it died
    input->insertText("after");
    FrameDriver::destroy();
}

// A shell whose getDPI answer the test sets and whose calls it counts.
class DpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        view = GLView::createHeadless(1440, 960, &error);
        ASSERT_TRUE(view) << error;
        ShellBridge::set(&shell);
    }
    void TearDown() override {
        // The bridge and the shared view point at members of this fixture, so both are cleared
        // before those members are destroyed.
        ShellBridge::set(nullptr);
        GLView::setShared(nullptr);
    }
    void answer(ShellValue value) {
        shell.Set(HostShellBridge::Key("EngineHelper", "getDPI", "()F"), [value](const auto&) { return value; });
    }
    // Counts calls by the joined class, method and signature key, so other shell calls do not
    // disturb the number.
    size_t asks() const {
        size_t n = 0;
        for (const auto& call : shell.Calls()) n += call.key == "EngineHelper|getDPI|()F";
        return n;
    }
    HostShellBridge shell;
    std::unique_ptr<GLView> view;
};

TEST_F(DpiTest, ShellIsAskedOnceAndUnusableAnswersGive160) {
    answer(230.75f);
    EXPECT_FLOAT_EQ(view->getDPI(), 230.75f);
    // The view keeps its first usable answer, so this new one has no effect on it.
    answer(100.0f);
    EXPECT_FLOAT_EQ(view->getDPI(), 230.75f);
    EXPECT_EQ(asks(), 1u);

    const struct {
        const char* name;
        std::optional<ShellValue> answer;
    } cases[] = {{"zero", ShellValue(0.0f)}, {"negative", ShellValue(-3.0f)}, {"no answer", std::nullopt},
                 {"not a number", ShellValue(std::string("x"))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // A new view for each case, since one that has already asked would return its kept value.
        auto fresh = GLView::createHeadless(8, 8, &error);
        ASSERT_TRUE(fresh) << error;
        if (c.answer) {
            answer(*c.answer);
        } else {
            shell.Remove(HostShellBridge::Key("EngineHelper", "getDPI", "()F"));
        }
        EXPECT_FLOAT_EQ(fresh->getDPI(), 160);
    }
}

// The 1440x960 window maps to 960x640 at 1.5 pixels a point, so x = 30 becomes 20. Window y grows
// downwards and design y upwards, so window y 960 becomes 0.
TEST_F(DpiTest, WindowPixelsBecomeDesignPointsFromTheBottomLeft) {
    GLView::setShared(view.get());
    view->setDesignResolutionSize(960, 640, 1);
    const Vec2 point = TouchRouter::windowToDesign(Vec2{30, 960});
    EXPECT_NEAR(point.x, 20, 1e-3);
    EXPECT_NEAR(point.y, 0, 1e-3);
    const Vec2 top = TouchRouter::windowToDesign(Vec2{1440, 0});
    EXPECT_NEAR(top.x, 960, 1e-3);
    EXPECT_NEAR(top.y, 640, 1e-3);
}

}  // namespace
}  // namespace eng

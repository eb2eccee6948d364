// Nodes and actions from scripts: the node methods, the Actions table, call
// handlers (also ones that tear down their own target or actions), and the
// refusals a bad argument gets.
#include <gtest/gtest.h>

#include <string>

#include "eng/BasicActions.h"
#include "eng/Clock.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/ScriptTestSupport.h"

namespace {

// Scripts build nodes and actions as Lua globals, and the tests read the outcome back as text
// through Eval or as C++ objects through Global. Time moves only by hand: Frame adds 0.25 s to the
// manual clock and runs one main loop, so action progress follows from the number of frames.
// Refused calls are found by counting captured log lines. SetUp leaves a scene with the node
// "stage" running, and nodes must be added below it for their actions to advance.
class ActionScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        eng::Clock::set(&clock);
        // A running scene; "stage" is in it, and so are the nodes the tests add.
        Run("scene = Scene.create() stage = Node.create() scene:addChild(stage)"
            " FrameDriver.shared():replaceScene(scene)");
        Frame();
    }
    void TearDown() override {
        // The script side is torn down first, while the clock is still installed. The clock is a
        // member of this fixture, so the global pointer to it must be cleared before the fixture
        // goes.
        ScriptTest::TearDown();
        eng::Clock::set(nullptr);
    }
    // One main loop of dt 0.25 s.
    void Frame() {
        clock.advanceMicros(250000);
        eng::FrameDriver::shared()->mainLoop();
    }
    // Counts the captured lines of level 3 that contain part; the condition adds 1 or 0 for each
    // line.
    int Level3(const std::string& part) const {
        int n = 0;
        for (const auto& [level, text] : lines_) n += level == 3 && text.find(part) != std::string::npos;
        return n;
    }
    // Reads a Lua global as a C++ object and leaves the Lua stack as it was. Callers check for
    // null before using the pointer.
    template <class T>
    T* Global(const char* name) {
        lua_getglobal(L, name);
        T* object = ToScriptObjectAs<T>(L, -1);
        lua_pop(L, 1);
        return object;
    }

    eng::ManualClock clock;
};

TEST_F(ActionScriptTest, NodeMethodsSetAndReadTheNode) {
    // One argument to setScale sets both axes, so sx and sy read 2 and 2; they are fetched before
    // the second call changes the scale to 3 and 4.
    Run("n = Node.create() stage:addChild(n)"
        " n:setContentSize(30, 20) n:setAnchorPoint(0.5, 1) n:setScale(2) n:setRotation(90)"
        " w, h = n:getContentSize() ax, ay = n:getAnchorPoint() sx, sy = n:getScale()"
        " n:setScale(3, 4) tx, ty = n:getScale() same = n:getParent() == stage"
        " orphan = Node.create():getParent()");
    // Booleans and nil go through tostring because Lua's concatenation raises an error on them.
    EXPECT_EQ("30 20 0.5 1 2 2 3 4 true nil",
              Eval("w..' '..h..' '..ax..' '..ay..' '..sx..' '..sy..' '..tx..' '..ty..' '..tostring(same)..' '"
                   "..tostring(orphan)"));
    auto* node = Global<eng::Node>("n");
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getRotation(), 90);
}

TEST_F(ActionScriptTest, BadArgumentsGiveNilAndOneLineNamingTheFunction) {
    // The action a must already be running here: several cases below are refused for just that
    // reason.
    Run("n = Node.create() stage:addChild(n) a = Actions.delay(1) n:runAction(a)");
    struct Case {
        const char* call;
        const char* function;
    };
    const Case cases[] = {
        {"n:runAction(5)", "Node:runAction"},
        {"n:runAction(n)", "Node:runAction"},
        {"n:runAction(a)", "Node:runAction"},  // running already
        {"n:stopAction('a')", "Node:stopAction"},
        {"n:getActionByTag('x')", "Node:getActionByTag"},
        {"n:stopActionByTag()", "Node:stopActionByTag"},
        {"n:setContentSize(-1, 5)", "Node:setContentSize"},
        {"n:setAnchorPoint(1)", "Node:setAnchorPoint"},
        {"n:setScale('big')", "Node:setScale"},
        {"n:setRotation()", "Node:setRotation"},
        {"a:setTag('t')", "NodeAction:setTag"},
        {"Actions.moveBy(-1, 0, 0)", "Actions.moveBy"},
        {"Actions.moveBy(1, 'x', 0)", "Actions.moveBy"},
        {"Actions.delay()", "Actions.delay"},
        {"Actions.sequence()", "Actions.sequence"},
        {"Actions.sequence(a)", "Actions.sequence"},  // a part that is running
        {"Actions.sequence(Actions.delay(1), 7)", "Actions.sequence"},
        {"Actions.call('f')", "Actions.call"},
    };
    for (const Case& c : cases) {
        // Function names repeat among the cases, so the check is on the increase, which must be
        // exactly one line per call.
        const int before = Level3(c.function);
        // The parentheses cut the call down to one value, so a function that returns nothing also
        // reads as nil.
        EXPECT_EQ("nil", Eval(std::string("(") + c.call + ")")) << c.call;
        EXPECT_EQ(Level3(c.function), before + 1) << c.call;
    }
    // Only the delay started at the top may be running, which shows that no refused call added or
    // stopped an action.
    EXPECT_EQ("1", Eval("n:getRunningActionCount()"));
}

TEST_F(ActionScriptTest, ActionsRunFindAndStopFromScripts) {
    Run("n = Node.create() stage:addChild(n)"
        " move = Actions.moveBy(1, 100, 0) move:setTag(5)"
        " same = n:runAction(move) == move"
        " n:runAction(Actions.delay(10))"
        " found = n:getActionByTag(5) == move missing = n:getActionByTag(6)");
    EXPECT_EQ("true true nil 2", Eval("tostring(same)..' '..tostring(found)..' '..tostring(missing)..' '"
                                      "..n:getRunningActionCount()"));
    EXPECT_EQ("MoveByAction 5 false", Eval("tolua.type(move)..' '..move:getTag()..' '..tostring(move:isDone())"));
    // The move covers 100 in 1 s. Three frames give 50 and not 75, because the first one only
    // starts the action at time 0 and the next two add 0.25 s each.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ("50", Eval("select(1, n:getPosition())"));
    Run("n:stopActionByTag(5)");
    EXPECT_EQ("1", Eval("n:getRunningActionCount()"));
    // Another frame shows that a stopped move stays where it was, neither going on nor jumping to
    // its end.
    Frame();
    EXPECT_EQ("50", Eval("select(1, n:getPosition())"));
    Run("n:stopAllActions()");
    EXPECT_EQ("0", Eval("n:getRunningActionCount()"));
}

TEST_F(ActionScriptTest, ACallActionCallsItsFunctionWithTheTargetOnceAndLetsItGo) {
    Run("calls = {} n = Node.create() stage:addChild(n)"
        " c = Actions.call(function(target) calls[#calls + 1] = target end)"
        " n:runAction(Actions.sequence(Actions.delay(0.25), c, Actions.moveBy(0.5, 10, 0)))");
    auto* call = Global<eng::CallAction>("c");
    ASSERT_NE(call, nullptr);
    // The id is read while the action is alive; the lookup at the end needs it after the action
    // has gone, when the pointer can no longer be used.
    const int handler = call->getScriptHandler();
    ASSERT_NE(handler, 0);
    // This frame starts the sequence at time 0. The next one completes the 0.25 s delay and makes
    // the call, and three more give the 0.5 s move enough time to reach 10.
    Frame();
    EXPECT_EQ("0", Eval("#calls"));
    Frame();
    EXPECT_EQ("1 true", Eval("#calls..' '..tostring(calls[1] == n)"));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ("1 10", Eval("#calls..' '..select(1, n:getPosition())"));
    // Finished and gone: its handler left the registry with it.
    Run("c = nil collectgarbage()");
    eng::AutoreleasePool::current().drain();
    EXPECT_FALSE(ScriptPushFunctionById(L, handler));
    lua_pop(L, 1);
}

// Each handler runs in the call part of a sequence on "t"; a second sequence
// on another node must still run in the same frame.
TEST_F(ActionScriptTest, CallHandlersMayTearDownTheirTargetAndItsActions) {
    struct Case {
        const char* what;
        const char* body;
        const char* countAfter;  // t's running actions after the frame, or "" when t is gone
    };
    // The node t starts with two actions, seq and a plain delay. Hence 0 after stopping all, 3
    // after adding a move, 1 after stopping only seq, and 2 after an error, which leaves both
    // running.
    const Case cases[] = {
        {"removes its target", "t:removeFromParent()", ""},
        {"stops every action", "t:stopAllActions()", "0"},
        {"runs a new action", "t:runAction(Actions.moveBy(1, 5, 0))", "3"},
        {"stops its own sequence", "t:stopAction(seq)", "1"},
        {"raises an error", "error('handler fails')", "2"},
    };
    for (const Case& c : cases) {
        // seq and t are globals, so a handler can reach them when it runs, although its text is
        // compiled before either is assigned.
        Run(std::string("calls = 0 other = 0 t = Node.create() stage:addChild(t) u = Node.create() stage:addChild(u)"
                        " seq = Actions.sequence(Actions.call(function(target) calls = calls + 1 ") +
            c.body +
            " end), Actions.delay(5))"
            " t:runAction(seq) t:runAction(Actions.delay(5))"
            " u:runAction(Actions.sequence(Actions.delay(0.25), Actions.call(function() other = other + 1 end)))");
        // The handler may destroy the node, so the test keeps its id and looks it up again after
        // the frames instead of holding a pointer that could dangle.
        const uint64_t id = Global<eng::Node>("t")->objectId();
        Frame();
        Frame();
        Frame();
        EXPECT_EQ("1 1", Eval("calls..' '..other")) << c.what;
        eng::Ref* target = eng::Ref::findLive(id);
        if (c.countAfter[0] == '\0') {
            // The node must be gone even though the script global t is still set.
            EXPECT_EQ(target, nullptr) << c.what;
        } else {
            auto* node = dynamic_cast<eng::Node*>(target);
            ASSERT_NE(node, nullptr) << c.what;
            EXPECT_EQ(std::to_string(node->getRunningActionCount()), c.countAfter) << c.what;
            node->removeFromParent();
        }
        // Both nodes leave the stage so that the next case starts without old actions, and the
        // extra frame runs before new ones are made.
        Run("u:removeFromParent() seq = nil");
        Frame();
    }
    EXPECT_TRUE(LoggedContaining("handler fails"));
}

TEST_F(ActionScriptTest, ASpritesTextureRectIsZeroWithoutAPicture) {
    std::string error;
    std::unique_ptr<eng::GLView> view = eng::GLView::createHeadless(8, 8, &error);
    ASSERT_NE(view, nullptr) << error;
    // 8 by 4 pixels at four bytes each make 128 bytes. The rectangle below, 4 by 3 at (2, 1), ends
    // at (6, 4) and so stays within the picture.
    const std::vector<uint8_t> pixels(8 * 4 * 4, 255);
    eng::Texture2D* texture = eng::Texture2D::createWithData(pixels.data(), 8, 4, "rect.png");
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture, eng::Rect{2, 1, 4, 3});
    PushScriptObject(L, sprite);
    lua_setglobal(L, "s");
    EXPECT_EQ("2 1 4 3", Eval("table.concat({s:getTextureRect()}, ' ')"));
    sprite->clearPicture();
    EXPECT_EQ("0 0 0 0", Eval("table.concat({s:getTextureRect()}, ' ')"));
    // The sprite and texture are let go here, while the view still exists; the view is a local and
    // is destroyed when the test body ends.
    Run("s = nil");
    eng::AutoreleasePool::current().drain();
}

}  // namespace

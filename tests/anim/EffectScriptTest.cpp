// The effects from scripts: a trail and an attack effect frame by frame as a
// script sees them, outlines through the script forms, and hostile calls that
// must give nil (or false) and one line instead of an error or a crash.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eng/Clock.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Image.h"
#include "script/ScriptTestSupport.h"

namespace {

class EffectScriptTest : public ScriptTest {
protected:
    // The base class comes first, because the working directory and the script state used below
    // belong to it. The view and the clock are then shared before the first script creates a
    // scene.
    void SetUp() override {
        ScriptTest::SetUp();
        std::string error;
        view_ = eng::GLView::createHeadless(64, 64, &error);
        ASSERT_NE(view_, nullptr) << error;
        eng::GLView::setShared(view_.get());
        eng::Clock::set(&clock_);
        // A 16 x 16 white picture, and a running plain scene.
        white_ = cwd_ + "/white.png";
        // Written to a file because the scripts create their sprites from a path; all bytes are
        // 255, so the picture is opaque white.
        ASSERT_TRUE(eng::SavePng(white_, 16, 16, std::vector<uint8_t>(16 * 16 * 4, 255)));
        // white and scene become script globals, which the tests below use by name.
        Run("white = '" + white_ + "' scene = Scene.create() FrameDriver.shared():replaceScene(scene)");
        Frame(0.25);
    }
    // The script side goes first, while the clock and the view still exist. The shared pointers
    // are cleared before the view is destroyed, so neither is left pointing at a dead object.
    void TearDown() override {
        ScriptTest::TearDown();
        eng::Clock::set(nullptr);
        eng::GLView::setShared(nullptr);
        view_.reset();
    }
    // The half added before the cast rounds to the nearest microsecond; otherwise a product just
    // under 30000 would be cut to 29999 and the steps would drift.
    void Frame(double dt) {
        clock_.advanceMicros(static_cast<uint64_t>(dt * 1e6 + 0.5));
        eng::FrameDriver::shared()->mainLoop();
    }
    int Level3(const std::string& part) const {
        int n = 0;
        // Adds 1 for a line that has both the level and the text; earlier calls stay in the log,
        // so callers compare counts before and after.
        for (const auto& [level, text] : lines_) n += level == 3 && text.find(part) != std::string::npos;
        return n;
    }

    eng::ManualClock clock_;
    std::unique_ptr<eng::GLView> view_;
    std::string white_;
};

// The sprite's children at z -10 as "x,y,opacity" each.
constexpr const char* kGhostsOf =
    "function ghosts(s) local out = {}"
    " for _, c in ipairs(s:getChildren()) do"
    "  if c:getZOrder() == -10 then local x, y = c:getPosition()"
    "   out[#out + 1] = string.format('%g,%g,%d', x, y, c:getOpacity()) end end"
    " return table.concat(out, ' ') end";

TEST_F(EffectScriptTest, ATrailLeavesFadingGhostsBehindASpriteTheScriptMoves) {
    Run(kGhostsOf);
    Run("s = Sprite:create(white) s:setPosition(100, 100) scene:addChild(s)"
        " t = CCActionTrail:create(s) t:setTag(3) s:runAction(t)");
    // The trail only records the position here, so there is no ghost yet.
    Frame(0.25);
    EXPECT_EQ("", Eval("ghosts(s)"));
    // The first ghost loses trunc(0.25 x 0.8333 x 255) = 53 a frame: 255, 202, 149. The second
    // comes when 0.25 + 0.25 passes the interval of 0.3, having already faded for the 0.2 s left
    // over: 255 - 42.5, held as 212.
    const char* expected[] = {"-8,0,255", "-16,0,202", "-24,0,149 -8,0,212"};
    for (const char* ghosts : expected) {
        Run("local x, y = s:getPosition() s:setPosition(x + 8, y)");
        Frame(0.25);
        EXPECT_EQ(ghosts, Eval("ghosts(s)"));
    }
    // Ended: the ghosts fade out, then the trail is gone with them.
    Run("s:getActionByTag(3):NotifyEndTrail()");
    // Eight frames are 2 s, more than the 1.2 s a ghost needs to fade from full opacity.
    for (int i = 0; i < 8; ++i) Frame(0.25);
    EXPECT_EQ("nil 0", Eval("tostring(s:getActionByTag(3)) .. ' ' .. s:getChildrenCount()"));
}

TEST_F(EffectScriptTest, AnAttackEffectPlaysItsFramesAndFreesItsNode) {
    Run("n = Node.create() n:setPosition(100.7, 100.2) scene:addChild(n)"
        " for i = 1, 2 do n:addChild(Sprite:create(white)) end"
        " e = CCAttackEffectAction.create(0.5)"
        " for i = 0, 4 do e:addFrameValue(0, 10 * i, 0, 100 + 50 * i, 100 - 20 * i) end"
        " n:runAction(e)");
    // Wrapped in a function that is called at once, because it takes several statements and Eval
    // is given a single expression.
    const char* state =
        "(function() local x, y = n:getPosition() local sx = n:getScale()"
        " local c = n:getChildren() return string.format('%.4f,%.4f %g %d %d', x, y, sx,"
        " c[1]:getOpacity(), c[2]:getOpacity()) end)()";
    for (int step = 1; step <= 16; ++step) {
        Frame(0.03);
        // 0.09 s at most, within the first of five frames of 0.1 s, so nothing has moved yet.
        if (step <= 3) EXPECT_EQ("100.7000,100.2000 1 255 255", Eval(state)) << step;
        if (step == 4) EXPECT_EQ("110.2000,100.0000 1.5 204 204", Eval(state));
    }
    EXPECT_EQ("140.0000,100.0000 3 51 51", Eval(state));
    // At 0.51 s the effect is over and removes the node. The global n still exists in the script,
    // but the object behind it is gone.
    Frame(0.03);
    EXPECT_EQ("false", Eval("IsCCObjValid(n)"));
}

TEST_F(EffectScriptTest, StrokesAndShadowsFromScriptsDecorateTheirSprite) {
    // Width 3 is taken, but 3.2 is within half a point of it and gives false. The two create calls
    // use the colon and the dot form, and both must work.
    Run("s = Sprite:create(white) s:setPosition(100, 100) scene:addChild(s)"
        " a = CCActionStroke:create(s) a:setStrokeColor(0, 255, 0, 0)"
        " wide = a:setStrokeWidth(3) narrow = a:setStrokeWidth(3.2) s:runAction(a)"
        " sh = CCActionShadow.create(s) s:runAction(sh)"
        " copy = a:copyWithZone()");
    Frame(0.02);
    EXPECT_EQ("true false", Eval("tostring(wide) .. ' ' .. tostring(narrow)"));
    // The stroke's 8 copies and the shadow's 3, both at z -10.
    EXPECT_EQ("8 3 -10 -10 false",
              Eval("(function() local c = s:getChildren() return c[1]:getQuadCount() .. ' ' .. c[2]:getQuadCount()"
                   " .. ' ' .. c[1]:getZOrder() .. ' ' .. c[2]:getZOrder() .. ' ' .. tostring(a:isDone()) end)()"));
    // The copy keeps its own class in the script instead of turning into a general action type.
    EXPECT_EQ("CCActionStroke", Eval("tolua.type(copy)"));
    Run("a:stop() sh:stop()");
    // Stopping from a script removes the effect nodes and also takes both actions off the sprite.
    EXPECT_EQ("0 0", Eval("s:getChildrenCount() .. ' ' .. s:getRunningActionCount()"));
}

TEST_F(EffectScriptTest, HostileCallsGiveNilOrFalseAndOneLine) {
    Run("n = Node.create() scene:addChild(n) s = Sprite:create(white) scene:addChild(s)"
        " running = CCActionStroke:create(s) s:runAction(running)");
    Frame(0.02);
    struct Case {
        // function is the name the log line must contain. It is written with a colon even where
        // the call used a dot.
        const char* call;
        const char* result;
        const char* function;
    };
    // Covers a missing target, a plain node where a sprite is needed, wrong or too few arguments,
    // an action already running, and actions that were never started.
    const Case cases[] = {
        {"CCActionStroke:create(nil)", "nil", "CCActionStroke:create"},
        {"CCActionShadow.create(n)", "nil", "CCActionShadow:create"},
        {"CCActionHighlight:create(n)", "nil", "CCActionHighlight:create"},
        {"CCActionTrail:create(n)", "nil", "CCActionTrail:create"},
        {"CCAttackEffectAction:create(nil)", "nil", "CCAttackEffectAction:create"},
        {"CCActionStroke:create(s):stop()", "nil", "NodeAction:stop"},
        {"running:setStrokeWidth('wide')", "false", "CCActionStroke:setStrokeWidth"},
        {"running:setStrokeColor(1, 2)", "nil", "CCActionStroke:setStrokeColor"},
        {"running:startWithTarget(n)", "nil", "CCActionStroke:startWithTarget"},
        {"CCActionHighlight:create(s):step(0.1)", "nil", "CCActionHighlight:step"},
        {"CCActionTrail:create(s):SetTrailNumber(-1)", "nil", "CCActionTrail:SetTrailNumber"},
    };
    for (const Case& c : cases) {
        const int before = Level3(c.function);
        EXPECT_EQ(c.result, Eval(c.call)) << c.call;
        // Exactly one line more: silence and repeated reports both fail.
        EXPECT_EQ(before + 1, Level3(c.function)) << c.call;
    }
    // Stopped twice: the second stop is refused.
    const int stops = Level3("NodeAction:stop");
    Run("running:stop() second = running:stop()");
    // One line for two calls, so the first stop went through quietly and only the second was
    // refused.
    EXPECT_EQ(stops + 1, Level3("NodeAction:stop"));
    // The target taken away while its effects run, then the trail stopped by hand.
    Run("h = CCActionHighlight:create(s) s:runAction(h) t = CCActionTrail:create(s) s:runAction(t)");
    Frame(0.02);
    // Drops the scene's hold and the script's own reference while both effects are still running
    // on the sprite.
    Run("s:removeFromParent() s = nil");
    Frame(0.02);
    Frame(0.02);
    Run("t:stop() h:stop()");
    // In Lua the inner parentheses cut a call down to exactly one value, so a call that returns
    // nothing still reads as nil.
    EXPECT_EQ("nil", Eval("(t:isDone())"));  // its handle is dead: nothing happens
}

}  // namespace

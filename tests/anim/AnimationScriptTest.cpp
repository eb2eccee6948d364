// Animations as scripts drive them: AnimCoreSAgent over the module, ManualUpdate
// on a virtual clock, values handed to script setters, custom script getters,
// and scripts that stop or create animations from inside their callbacks.
#include <string>

#include "anim/GameAnimationModule.h"
#include "eng/Clock.h"
#include "script/ScriptTestSupport.h"

namespace {

class AnimationScript : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        eng::Clock::set(&clock_);
        GameAnimationModule::DestroyInstance();
        Run("got = {} "
            "function record(v) got[#got + 1] = string.format('%g', v:GetAsNumeric()) end "
            "function seen() return table.concat(got, ',') end "
            "module = GameAnimationModule:Instance() "
            "agent = AnimCoreSAgent:New() agent:Init(module)");
    }
    void TearDown() override {
        Run("agent:delete()");
        GameAnimationModule::DestroyInstance();
        eng::Clock::set(nullptr);
        ScriptTest::TearDown();
    }
    // Advances the clock by ms and runs the scripts' per-frame update of the module.
    void Frame(int ms, int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock_.advanceMicros(uint64_t(ms) * 1000);
            Run("GameAnimationModule:Instance():ManualUpdate()");
        }
    }
    std::string Seen() { return Eval("seen()"); }

    eng::ManualClock clock_;
};

TEST_F(AnimationScript, AFastAnimationReachesItsEndValueOnceThenStops) {
    EXPECT_EQ("true", Eval("agent:CreateFastAnimThreeOther(record, 0, 100, 2, false, false, "
                           "function() got[#got + 1] = 'end' end)"));
    Frame(1000);
    EXPECT_EQ("50", Seen());
    Frame(1000);
    Frame(500);
    EXPECT_EQ("50,100,100,end", Seen());
    Frame(500, 4);
    EXPECT_EQ("50,100,100,end", Seen());
    EXPECT_EQ(0u, GameAnimationModule::Instance()->GetManager().StateCount());
}

TEST_F(AnimationScript, KeyFrameSetsTemplatesAndLoops) {
    Run("set = KeyFrameSet() set:AddTimeValue(0, 0) set:AddTimeValue(1, FrameParam(10, 1, 2, 3)) "
        "set:AddTimeValue(2, 30, 0, 0, 0)");
    EXPECT_EQ("true", Eval("agent:SaveKeyFrame('walk', set, true, false)"));
    EXPECT_EQ("false", Eval("agent:SaveKeyFrame('walk', set, true, false)"));
    EXPECT_EQ("true", Eval("agent:CreateKeyAnimFromSave(record, 'walk')"));
    EXPECT_EQ("false", Eval("agent:CreateKeyAnimFromSave(record, 'run')"));
    Frame(500);
    Frame(1000);
    Frame(1000);  // 2.5 s in a 2 s loop: 0.5
    EXPECT_EQ("5,20,5", Seen());
    Run("got = {} agent:Stop()");
    EXPECT_EQ("false", Eval("agent:CreateKeyAnimFromSave(record, 'walk')"));

    // Two-key sets from numbers or parameters; the fast forms with a loop.
    EXPECT_EQ("true", Eval("agent:CreateKeyAnim(record, KeyFrameSet(10, 20, 1), false, false)"));
    EXPECT_EQ("true", Eval("agent:CreateFastAnimOneOther(function(v) got[#got + 1] = 'p' .. v:Get(3) end, "
                           "FrameParam(0, 0, 0, 4), FrameParam(0, 0, 0, 8), 1, true)"));
    Frame(250);
    EXPECT_EQ("12.5,p5", Seen());
    EXPECT_EQ("true", Eval("(function() local p = FrameParam:new() p.val_2 = 7 local ok = p.val_2 == 7 "
                           "p:delete() return ok and p.val_2 == nil end)()"));
}

TEST_F(AnimationScript, ValuesReachTheSetterAsScriptOwnedCopiesOfEveryKind) {
    Run("kept = {} "
        "agent:CreateFastAnimTwoOther(function(v) kept[#kept + 1] = v end, FrameParam(1, 2, 3, 4), "
        "FrameParam(3, 6, 9, 12), 2, false, false)");
    Frame(1000);
    Frame(1000);
    Frame(1000);  // ends: the animation's own objects are gone
    Run("collectgarbage('collect')");
    EXPECT_EQ("3", Eval("#kept"));
    // Each is a block of its own that holds the value, not a pointer into memory the collector may reuse.
    lua_register(L, "userdata_size", [](lua_State* L) {
        lua_pushnumber(L, lua_type(L, 1) == LUA_TUSERDATA ? double(lua_objlen(L, 1)) : -1);
        return 1;
    });
    EXPECT_EQ("true", Eval("userdata_size(kept[1]) > " + std::to_string(sizeof(void*))));
    EXPECT_EQ("false", Eval("rawequal(kept[1], kept[2])"));
    // join(...) puts its arguments in one line; parts(v) the value's four components and one past them.
    Run("function join(...) local t = {...} for i = 1, select('#', ...) do t[i] = tostring(t[i]) end "
        "return table.concat(t, ' ') end "
        "function parts(v) return join(v:Get(0), v:Get(1), v:Get(2), v:Get(3), v:Get(4)) end");
    EXPECT_EQ("2 4 6 8 0", Eval("parts(kept[1])"));
    EXPECT_EQ("3 6", Eval("(function() local p = kept[3]:GetAsVector2() return join(p.x, p.y) end)()"));
    EXPECT_EQ("2 4 6", Eval("(function() local p = kept[1]:GetAsVector3() return join(p.x, p.y, p.z) end)()"));
    EXPECT_EQ("8", Eval("kept[1]:GetAsQuaternion().w"));
    EXPECT_EQ("2 4 6 8", Eval("(function() local c = kept[1]:GetAsColor() return join(c.r, c.g, c.b, c.a) end)()"));
    Run("v = kept[1] v:SetAsNumeric(5) v:Set(3, 9) v:SetAsVector2(kmVec2(7, 8)) v:SetAsColor({b = 1.5})");
    EXPECT_EQ("7 8 1.5 9 0", Eval("parts(v)"));
    Run("v:SetAsQuaternion(1, 2, 3, 4) v:SetAsVector3(kmVec3(0.5, 0.25, 0)) v:Set(7, 1)");
    EXPECT_EQ("0.5 0.25 0 4 0", Eval("parts(v)"));
    Run("kept = nil v = nil collectgarbage('collect')");
}

// The values handed to setters are AnimValues to tolua and to methods the
// scripts add to the class afterwards, and they carry no collector event.
TEST_F(AnimationScript, SetterValuesAreAnimValuesWithoutACollector) {
    Run("kept = {} agent:CreateFastAnimNoOther(function(v) kept[#kept + 1] = v end, 0, 100, 2)");
    Frame(1000);
    Run("function AnimValue:Doubled() return self:Get(0) * 2 end");
    Frame(1000);
    EXPECT_EQ("AnimValue", Eval("tolua.type(kept[1])"));
    EXPECT_EQ("100 200", Eval("kept[1]:Doubled() .. ' ' .. kept[2]:Doubled()"));
    EXPECT_EQ("nil", Eval("tostring(rawget(getmetatable(kept[1]), '__gc'))"));
    Run("kept = nil collectgarbage('collect')");
}

TEST_F(AnimationScript, ACustomGetterDeliversWhatItsHandlerReturns) {
    Run("asked = {} "
        "agent:CreateCustomAnim(function(v) got[#got + 1] = v:Get(0) .. '/' .. v:Get(1) .. '/' .. v:Get(2) end, "
        "function(t) asked[#asked + 1] = t return t * 10, 'text' end, false, 1)");
    Frame(250);
    Frame(250);
    EXPECT_EQ("2.5/0/0,5/0/0", Seen());
    EXPECT_EQ("0.25,0.5", Eval("table.concat(asked, ',')"));
    EXPECT_FALSE(LoggedContaining("result fmt error"));

    // A getter that raises stops its animation; nothing more is delivered.
    Run("got = {} agent:Stop() "
        "agent:CreateCustomAnim(record, function(t) if t > 0.3 then error('getter broke') end return 1 end, true, 1)");
    Frame(200, 4);
    EXPECT_EQ("1", Seen());
    EXPECT_TRUE(LoggedContaining("getter broke"));
    EXPECT_TRUE(LoggedContaining("LuaAnimGetter"));
    EXPECT_EQ(0u, GameAnimationModule::Instance()->GetManager().StateCount());
}

TEST_F(AnimationScript, ASetterThatRaisesStopsItsAnimation) {
    Run("agent:CreateFastAnimOneOther(function(v) record(v) if v:GetAsNumeric() > 1 then error('setter broke') end "
        "end, 0, 10, 10, true)");
    Frame(100, 5);
    EXPECT_EQ("0.1,0.2,0.3,0.4,0.5", Seen());
    Frame(1000, 3);
    EXPECT_EQ("0.1,0.2,0.3,0.4,0.5,1.5", Seen());
    EXPECT_TRUE(LoggedContaining("11windowTopSetterCreator"));
}

TEST_F(AnimationScript, CallbacksCannotCreateButMayStopEverything) {
    Run("made = {} "
        "agent:CreateFastAnimOneOther(function(v) record(v) "
        "  made[#made + 1] = tostring(agent:CreateFastAnimNoOther(record, 0, 1, 1)) end, 0, 10, 10, true)");
    Frame(1000);
    EXPECT_EQ("false", Eval("table.concat(made, ',')"));
    EXPECT_EQ(1u, GameAnimationModule::Instance()->GetManager().StateCount());

    // Stop from a setter: the animations after it in name order do not run in that update.
    for (const char* where : {"setter", "end"}) {
        SCOPED_TRACE(where);
        Run("got = {} agent:Stop() agent:SaveKeyFrame('t', KeyFrameSet(0, 1, 1), true, false)");
        Run(std::string("local stopper = function() agent:Stop() got[#got + 1] = 'stop' end "
                        "agent:CreateFastAnimThreeOther(") +
            (std::string(where) == "setter" ? "function(v) record(v) stopper() end, 0, 1, 0.5, false, false, nil)"
                                            : "record, 0, 1, 0.5, false, false, stopper)") +
            " for i = 1, 3 do agent:CreateKeyAnimFromSave(record, 't') end");
        Frame(600);
        EXPECT_EQ("1,stop", Seen());
        Frame(100, 3);
        EXPECT_EQ("1,stop", Seen());
        EXPECT_EQ(0u, GameAnimationModule::Instance()->GetManager().StateCount());
        EXPECT_EQ(0u, GameAnimationModule::Instance()->GetManager().TemplateCount());
    }
    // An end handler may start the next animation.
    Run("got = {} agent:CreateFastAnimThreeOther(record, 0, 1, 0.1, false, false, "
        "function() got[#got + 1] = tostring(agent:CreateFastAnimNoOther(record, 5, 6, 1)) end)");
    Frame(200);
    Frame(500);
    EXPECT_EQ("1,true,5.5", Seen());
}

TEST_F(AnimationScript, BadArgumentsGiveFalse) {
    EXPECT_EQ("false", Eval("agent:CreateFastAnimNoOther(nil, 0, 1, 1)"));
    EXPECT_EQ("false", Eval("agent:CreateFastAnimNoOther(record, 'a', 1, 1)"));
    EXPECT_EQ("false", Eval("agent:CreateKeyAnim(record, nil, false, false)"));
    EXPECT_EQ("false", Eval("agent:CreateCustomAnim(record, 5, false, 1)"));
    EXPECT_EQ("false", Eval("AnimCoreSAgent():CreateFastAnimNoOther(record, 0, 1, 1)"));
    EXPECT_EQ("0 1 2 3 4 5 0 1", Eval("table.concat({ADT_NUMERIC, ADT_VECTOR2, ADT_VECTOR3, ADT_VECTOR4, "
                                      "ADT_QUATERNION, ADT_COLOUR, AIM_LINEAR, AIM_SPLINE}, ' ')"));
    // An agent whose module was replaced is unbound, not dangling.
    GameAnimationModule::DestroyInstance();
    EXPECT_EQ("false", Eval("agent:CreateFastAnimNoOther(record, 0, 1, 1)"));
    Run("module:ManualUpdate()");
}

}  // namespace

// The calling protocol: argument and result letters, error paths, stack discipline.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "eng/Node.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "ScriptTestSupport.h"
#include "script/ScriptStop.h"

namespace {

using ScriptCall = ScriptTest;

// One round trip covers both directions: the letters before '>' consume arguments, those after it
// consume destinations in the same order. The values are picked so that a narrower or signed
// conversion would show: 4000000000 does not fit in an int32_t, and 1 << 40 and 1 << 50 do not fit
// in 32 bits.
TEST_F(ScriptCall, EveryArgumentLetterReachesTheScriptAndComesBack) {
    Run("function echo(...) return ... end");
    const char bytes[] = {'a', 0, 'b'};
    int32_t i = 0;
    uint32_t u = 0;
    int64_t l = 0;
    uint64_t ul = 0;
    double d = 0;
    bool b = false;
    std::string s, sh;
    // "s#" takes a pointer and a length, so the three bytes with a zero in the middle go in whole.
    // On the way back a plain "s" into a std::string keeps the length too; stopping at the zero
    // byte would give "a".
    ASSERT_EQ(0, host_->CallFunctionDirectly("echo", "iIlLdbss#>iIlLdbss", int32_t(-7), uint32_t(4000000000u),
                                             int64_t(1) << 40, uint64_t(1) << 50, 2.5, 1, "text", bytes, 3, &i, &u,
                                             &l, &ul, &d, &b, &s, &sh));
    EXPECT_EQ(-7, i);
    EXPECT_EQ(4000000000u, u);
    EXPECT_EQ(int64_t(1) << 40, l);
    EXPECT_EQ(uint64_t(1) << 50, ul);
    EXPECT_EQ(2.5, d);
    EXPECT_TRUE(b);
    EXPECT_EQ("text", s);
    EXPECT_EQ(std::string(bytes, 3), sh);
    EXPECT_EQ(0, lua_gettop(L));
}

// The two letters treat out-of-range numbers differently. "i" keeps the low 32 bits of the
// integral value: 1e20 is 0x56BC75E2D63100000, whose low half 0x63100000 is 1661992960, and
// 4294967295 becomes -1. "l" stops at the limits of int64_t. Fractions are cut toward zero, NaN
// gives 0 for both, and infinity gives 0 for "i".
TEST_F(ScriptCall, NumberResultsAreDefinedForEveryValue) {
    Run("function value(v) return v end");
    struct Case {
        const char* expression;
        int32_t asInt;
        int64_t asLong;
    } cases[] = {
        {"3.9", 3, 3},
        {"-3.9", -3, -3},
        {"0/0", 0, 0},
        {"1e20", 1661992960, INT64_MAX},
        {"-1e30", 0, INT64_MIN},
        {"4294967295", -1, 4294967295},
        {"1/0", 0, INT64_MAX},
    };
    for (const Case& c : cases) {
        // Redefining the function per case lets Lua itself compute the value, including NaN and
        // infinity. Returning v twice feeds the same number to "i" and "l" in one call.
        Run(std::string("function value() local v = ") + c.expression + " return v, v end");
        // The odd start value differs from each expected result, so a destination that was not
        // written fails the checks below.
        int32_t i = 12345;
        int64_t l = 12345;
        ASSERT_EQ(0, host_->CallFunctionDirectly("value", ">il", &i, &l)) << c.expression;
        EXPECT_EQ(c.asInt, i) << c.expression;
        EXPECT_EQ(c.asLong, l) << c.expression;
    }
}

// For ">s#" the size is both input and output: it goes in as the buffer's capacity, counting the
// zero byte, and comes out as the number of characters copied. With capacity 4, "0123456789"
// becomes "012" plus the zero byte and the size becomes 3.
TEST_F(ScriptCall, BoundedStringResult) {
    Run("function ten() return '0123456789' end");
    struct Case {
        size_t capacity;
        const char* text;
        size_t length;
    } cases[] = {{4, "012", 3}, {11, "0123456789", 10}, {40, "0123456789", 10}, {1, "", 0}};
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        size_t capacity = c.capacity;
        ASSERT_EQ(0, host_->CallFunctionDirectly("ten", ">s#", buffer, &capacity));
        EXPECT_EQ(c.length, capacity);
        EXPECT_STREQ(c.text, buffer);
        // The zero byte sits at index length, so the next byte must still hold the fill. For
        // capacity 4 that is index 4, the first one outside the allowed range.
        EXPECT_EQ('x', buffer[c.length + 1]) << "wrote past the copy, capacity " << c.capacity;
    }
    // Capacity 0: nothing is copied, not even the zero byte.
    char untouched = 'x';
    // A real byte is passed rather than null so that a stray terminator can be seen. The size
    // stays 0, which by itself looks the same as the empty copy made with capacity 1.
    size_t zero = 0;
    ASSERT_EQ(0, host_->CallFunctionDirectly("ten", ">s#", &untouched, &zero));
    EXPECT_EQ(0u, zero);
    EXPECT_EQ('x', untouched);
}

// Format mistakes are logged but do not fail the call: the return value stays 0, so callers have
// to preset their destinations if they want a usable fallback.
TEST_F(ScriptCall, WrongAndUnknownLettersAreReported) {
    Run("function pair(a, b) last_a, last_b = a, b return 'word', 5 end");
    int32_t n = 77;
    std::string text = "kept";
    // The function returns 'word', 5, so both letters meet the wrong type. The number is not
    // turned into a string for "s", even though Lua itself would convert it.
    ASSERT_EQ(0, host_->CallFunctionDirectly("pair", ">is", &n, &text));
    EXPECT_EQ(77, n) << "a wrong-typed result leaves its destination";
    EXPECT_EQ("kept", text);
    EXPECT_TRUE(Logged("CallFunction[pair] result fmt error: >is."));

    int32_t second = 0;
    // The unknown 'x' uses up the first result, 'word', but no pointer from the argument list.
    // That keeps "i" paired with the second result, 5, and with &second.
    ASSERT_EQ(0, host_->CallFunctionDirectly("pair", ">xi", &second));
    EXPECT_TRUE(Logged("CallFunction[pair] result_fmt error: x"));
    EXPECT_EQ(5, second) << "an unknown result letter takes no destination";

    // An unknown argument letter is skipped: the next value still arrives.
    ASSERT_EQ(0, host_->CallFunctionDirectly("pair", "qi", 42));
    EXPECT_TRUE(Logged("CallFunction[pair] args_fmt error: q"));
    EXPECT_EQ("42", Eval("last_a"));
    // Object letters belong to handler calls only.
    ASSERT_EQ(0, host_->CallFunctionDirectly("pair", "ni", nullptr, 9));
    EXPECT_TRUE(Logged("CallFunction[pair] args_fmt error: n"));
}

// The return codes tell two failures apart: 1 means there was no function to call, -1 means the
// function raised an error. The two integers stand for a caller's own values, which must still be
// there, in the same number, after either failure.
TEST_F(ScriptCall, MissingFunctionAndErrorsKeepTheStack) {
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    Run("not_a_function = 5 function boom() error('kaboom') end");
    EXPECT_EQ(1, host_->CallFunctionDirectly("not_a_function", ""));
    EXPECT_TRUE(Logged("CallFunctionDirectly Failed! FuncName:not_a_function is not exist!"));
    EXPECT_EQ(2, lua_gettop(L));
    // The null destination is acceptable here because the call ends before any result is
    // delivered.
    EXPECT_EQ(1, host_->CallFunctionDirectly("never_defined", "i>i", 1, nullptr));
    EXPECT_EQ(2, lua_gettop(L));

    int32_t untouched = 3;
    EXPECT_EQ(-1, host_->CallFunctionDirectly("boom", ">i", &untouched));
    EXPECT_EQ(3, untouched);
    EXPECT_TRUE(Logged("Call Function[boom] Error."));
    EXPECT_EQ(2, lua_gettop(L));
    EXPECT_EQ(2, lua_tointeger(L, -1));
}

// A call made per frame would otherwise flood the log. The report is remembered by name, so
// "Other" still gets its own line, and a successful lookup clears the memory: five misses log
// once, then Tick exists, then two more misses log once again, which makes 2.
TEST_F(ScriptCall, AMissingFunctionIsReportedOnceUntilItExists) {
    const std::string missing = "CallFunctionDirectly Failed! FuncName:Tick is not exist!";
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(1, host_->CallFunctionDirectly("Tick", ""));
    EXPECT_EQ(1, host_->CallFunctionDirectly("Other", ""));
    EXPECT_EQ(1, Count(missing)) << "one line per name, not one per call";
    EXPECT_TRUE(Logged("CallFunctionDirectly Failed! FuncName:Other is not exist!"));
    Run("function Tick() end");
    EXPECT_EQ(0, host_->CallFunctionDirectly("Tick", ""));
    Run("Tick = nil");
    EXPECT_EQ(1, host_->CallFunctionDirectly("Tick", ""));
    EXPECT_EQ(1, host_->CallFunctionDirectly("Tick", ""));
    EXPECT_EQ(2, Count(missing)) << "reported again once it was a function in between";
}

TEST_F(ScriptCall, AStopRequestFromAnotherThreadEndsAnEndlessLoop) {
    // As a host with a watchdog sets it up: compiled loops never look at hooks.
    SetScriptStopEnabled(true);
    // The stop switch has to be on while the state is attached. It is turned off right after, and
    // the request below still works, so the attached state does not depend on the switch staying
    // on.
    AttachStoppableState(L);
    SetScriptStopEnabled(false);
    Run("function Spin()\n  local n = 0\n  while true do n = n + 1 end\nend");
    // The delay lets the call below enter the loop first. The request then has to return true,
    // meaning that it was accepted.
    std::thread watchdog([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(RequestScriptStop("gamehost: time-out"));
    });
    lines_.clear();
    EXPECT_EQ(-1, host_->CallFunctionDirectly("Spin", ""));
    // A std::thread that is still joinable when destroyed terminates the process. The check before
    // this line is therefore an EXPECT, which carries on after a failure, and not an ASSERT, which
    // would return early.
    watchdog.join();
    // The error names the loop's file and line, and the stack is reported as for any error.
    EXPECT_TRUE(LoggedContaining(":3: gamehost: time-out")) << (lines_.empty() ? "" : lines_[0].second);
    EXPECT_TRUE(LoggedContaining("Currentline: 3"));
    EXPECT_EQ(ScriptStopLocation().substr(ScriptStopLocation().size() - 2), ":3");
    // The hook is gone afterwards: the next call runs normally.
    Run("function Fine() return 1 end");
    // A stop request is used up by the call it ended. If it stayed pending, this harmless function
    // would fail with -1 as well.
    EXPECT_EQ(0, host_->CallFunctionDirectly("Fine", ""));
}

// A failing call writes three log entries in a fixed order: the error text, the stack, then the
// line naming the called function. The stack has to be gathered in the message handler, because
// Lua has already unwound the failing frames by the time a protected call returns.
TEST_F(ScriptCall, MessageHandlerReportsTheErrorThenTheStack) {
    Run("function inner() error('kaboom') end\nfunction outer() inner() end");
    lines_.clear();
    ASSERT_EQ(-1, host_->CallFunctionDirectly("outer", ""));
    ASSERT_EQ(3u, lines_.size());
    EXPECT_NE(std::string::npos, lines_[0].second.find("kaboom"));
    const std::string& stack = lines_[1].second;
    // One line per level, appended without separators, innermost first.
    EXPECT_EQ(0u, stack.find("    File: [C], Currentline: -1    File: [string \"function inner() error('kaboom') end...\"], "
                             "Currentline: 1    File: [string"))
        << stack;
    EXPECT_EQ("Call Function[outer] Error.", lines_[2].second);
    for (const auto& line : lines_) EXPECT_EQ(1, line.first);

    // A deep stack is cut at 4096 bytes, never overrun.
    Run("function deep(n) if n == 0 then error('bottom') end return deep(n - 1) + 1 end");
    lines_.clear();
    ASSERT_EQ(-1, host_->CallFunctionDirectly("deep", "i", 400));
    ASSERT_GE(lines_.size(), 2u);
    // 4095 characters leave room for a zero byte in 4096. The lower bound below checks that the
    // report is filled up to the limit rather than dropped when it is too long.
    EXPECT_LE(lines_[1].second.size(), 4095u);
    EXPECT_GT(lines_[1].second.size(), 4000u);
}

// Calls by handle follow a fixed order: save the stack top, push the function, call it, restore
// the top. The call leaves the stack to RestoreStackTop, so a missing restore would leak slots.
TEST_F(ScriptCall, HandlerProtocolWithObjects) {
    Run("function on_event(node, obj, user, n) got = {node, obj, user, n} return n * 2 end");
    lua_getglobal(L, "on_event");
    // The handle keeps the function reachable by itself, so the stack copy can be popped. Zero is
    // not a valid handle.
    const int handler = ScriptRefFunction(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(0, handler);

    eng::Node* node = eng::Scene::create();
    const ScriptUserValue user{"Node", node};
    int32_t doubled = 0;
    host_->SaveStackTop();
    ASSERT_EQ(1, host_->pushFunction(handler));
    // The object letters take pointers: "n" a node, "o" a Ref and "u" a ScriptUserValue that
    // carries its type name along. The script doubles the last argument, so 21 comes back as 42.
    ASSERT_EQ(0, host_->CallFunctionInStackTop("OnEvent", "noui>i", node, static_cast<eng::Ref*>(node), &user, 21,
                                               &doubled));
    host_->RestoreStackTop();
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(42, doubled);
    // "n" pushes the node as its own type; "o" and "n" give the same handle.
    EXPECT_EQ("true", Eval("rawequal(got[1], got[2])"));
    EXPECT_EQ("true", Eval("got[1].addChild ~= nil"));
    EXPECT_EQ("true", Eval("got[3] ~= nil"));
    EXPECT_TRUE(lines_.empty());

    // A stale handler pushes nil; the call reports it and the stack stays level.
    host_->removeScriptHandler(handler);
    host_->SaveStackTop();
    // A return of 0 still leaves one value on the stack, a nil. The following call finds that nil
    // where the function should be and returns 1, so callers may run the same four steps without
    // checking the push.
    EXPECT_EQ(0, host_->pushFunction(handler));
    EXPECT_EQ(1, host_->CallFunctionInStackTop("OnEvent", "i", 1));
    host_->RestoreStackTop();
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_TRUE(Logged("[LUA ERROR] function refid '" + std::to_string(handler) +
                       "' does not reference a Lua function"));
    EXPECT_TRUE(Logged("VCallFunctionInStackTop Failed! Stack top is not function! name is OnEvent"));
}

// "Label" is just a name for the log; the function called is the one on the stack. A failure has
// to arrive as -1 in an int so that a test against 0 notices it.
TEST_F(ScriptCall, StackTopErrorIsMinusOneAsAnInt) {
    Run("function fails() error('no') end");
    lua_getglobal(L, "fails");
    const int result = host_->CallFunctionInStackTop("Label", "");
    EXPECT_EQ(-1, result);
    EXPECT_NE(0, result);
    EXPECT_TRUE(Logged("Call Function[Fuction_name:Label] Error info stack top"));
    EXPECT_EQ(1, lua_gettop(L)) << "the called function stays for RestoreStackTop";
    // No SaveStackTop came before this call, so the test clears the leftover function itself.
    // CallGlobalFunctionAdv below needs no such step and leaves the stack level on both failures.
    lua_settop(L, 0);

    EXPECT_EQ(-1, host_->CallGlobalFunctionAdv("fails", ""));
    EXPECT_EQ(1, host_->CallGlobalFunctionAdv("absent", ""));
    EXPECT_EQ(0, lua_gettop(L));
}

// These calls return the script's result itself, not a status. 7.9 is cut to 7, while a string
// result, a missing function and a raised error all give 0, so just the log tells these cases
// apart.
TEST_F(ScriptCall, EngineStyleCalls) {
    Run("function seven() return 7.9 end function text() return 'x' end function bad() error('e') end");
    EXPECT_EQ(7, host_->executeGlobalFunction("seven"));
    EXPECT_EQ(0, host_->executeGlobalFunction("text"));
    EXPECT_EQ(0, host_->executeGlobalFunction("absent"));
    EXPECT_TRUE(Logged("[LUA ERROR] name 'absent' does not represent a Lua function"));
    EXPECT_EQ(0, host_->executeGlobalFunction("bad"));
    EXPECT_TRUE(LoggedContaining("[LUA ERROR] [string"));

    Run("function add(a, b) return a + b end function yes() return true end");
    lua_getglobal(L, "add");
    const int add = ScriptRefFunction(L, -1);
    lua_getglobal(L, "yes");
    const int yes = ScriptRefFunction(L, -1);
    lua_settop(L, 0);
    lua_pushnumber(L, 40);
    lua_pushnumber(L, 2);
    // The arguments are pushed first and the function is given by handle, so the count has to
    // match what was pushed. Here 40 and 2 are consumed and their sum is returned.
    EXPECT_EQ(42, host_->executeFunctionByHandler(add, 2));
    EXPECT_EQ(0, lua_gettop(L)) << "the arguments are consumed";
    // A boolean result is converted as well: true becomes 1.
    EXPECT_EQ(1, host_->executeFunctionByHandler(yes, 0));
    EXPECT_EQ(0, lua_gettop(L));

    // A global traceback function becomes the message handler.
    Run("function __G__TRACKBACK__(e) traced = tostring(e) return e end");
    lua_pushnil(L);
    // With a single nil argument, add evaluates nil + nil and raises an error. The result is 0 and
    // the global handler has stored the message in "traced".
    EXPECT_EQ(0, host_->executeFunctionByHandler(add, 2 - 1));
    EXPECT_NE("nil", Eval("traced"));
    EXPECT_EQ(0, lua_gettop(L));
    Run("function tick(dt) return dt * 4 end");
    lua_getglobal(L, "tick");
    const int tick = ScriptRefFunction(L, -1);
    lua_settop(L, 0);
    // The time step reaches the script as its argument: 0.25 * 4 is exactly 1, with no rounding to
    // blur the comparison.
    EXPECT_EQ(1, host_->executeSchedule(tick, 0.25f));
    EXPECT_EQ(0, lua_gettop(L));

    lua_getglobal(L, "add");
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    // Here the function lies below its two arguments, as for lua_pcall, and the one requested
    // result stays on the stack for the caller to pop.
    EXPECT_EQ(0, host_->PCallFunction(2, 1));
    EXPECT_EQ(1, lua_gettop(L));
    EXPECT_EQ(3, lua_tonumber(L, -1));
    lua_settop(L, 0);
    lua_pushnumber(L, 1);
    // A number is on top instead of a function. The call returns 1 and removes that value, so the
    // stack is empty afterwards without a lua_settop.
    EXPECT_EQ(1, host_->PCallFunction(0, 0));
    EXPECT_TRUE(Logged("ScriptHost::PCallFunction Failed! Stack top is not function!"));
    EXPECT_EQ(0, lua_gettop(L));
}

// Two values are pushed whether or not the handle is known, with the member on top. A caller can
// therefore pop two in both cases and test the top one for nil. After the removal the handle no
// longer leads to the table, although the global still refers to it.
TEST_F(ScriptCall, TablesByHandle) {
    Run("settings = {speed = 3}");
    lua_getglobal(L, "settings");
    const int ref = ScriptRefTable(L, -1);
    lua_settop(L, 0);
    EXPECT_EQ(2, host_->PushMemberInTableHandle(ref, "speed"));
    EXPECT_EQ(3, lua_tonumber(L, -1));
    lua_settop(L, 0);
    host_->RemoveTableHandle(ref);
    EXPECT_EQ(2, host_->PushMemberInTableHandle(ref, "speed")) << "same shape: two nils";
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_TRUE(lua_isnil(L, -2));
    lua_settop(L, 0);
    EXPECT_EQ(1, host_->pushLuaGlobal("settings"));
    lua_settop(L, 0);
}

// The loop mixes eight kinds of call, most of them failing, above one sentinel value. The depth is
// checked after each round, so even a leak of one slot stops the test at once, and the printed i
// gives the kind as i % 8.
TEST_F(ScriptCall, TenThousandFailingCallsLeaveTheStackLevel) {
    Run("function raises() error('x') end function wrong() return {} end function fine(a) return a end "
        "function __G__TRACKBACK__(e) return e end");
    lua_getglobal(L, "raises");
    const int raises = ScriptRefFunction(L, -1);
    lua_settop(L, 0);
    lua_pushliteral(L, "sentinel");
    for (int i = 0; i < 10000; ++i) {
        int32_t n = 0;
        std::string s;
        switch (i % 8) {
        case 0: host_->CallFunctionDirectly("raises", "i>i", i, &n); break;
        // One table comes back for two requested results: "i" meets a wrong type and "s" a missing
        // value.
        case 1: host_->CallFunctionDirectly("wrong", ">is", &n, &s); break;
        case 2: host_->CallFunctionDirectly("missing", "s", "x"); break;
        case 3: host_->CallGlobalFunctionAdv("raises", ">i", &n); break;
        case 4:
            host_->SaveStackTop();
            // Rounds of this kind alternate between a function that raises and an unknown handle:
            // i = 4 uses raises, i = 12 uses 999999 and so pushes nil.
            host_->pushFunction(i % 16 == 4 ? raises : 999999);
            host_->CallFunctionInStackTop("loop", "d", 1.0);
            host_->RestoreStackTop();
            break;
        case 5: host_->executeGlobalFunction(i % 16 == 5 ? "raises" : "missing"); break;
        case 6:
            lua_pushnumber(L, 1);
            host_->executeFunctionByHandler(raises, 1);
            break;
        case 7:
            // A success and a failure run back to back with no results requested, so both paths
            // have to remove the function and its arguments.
            lua_getglobal(L, "fine");
            lua_pushnumber(L, 1);
            host_->PCallFunction(1, 0);
            lua_getglobal(L, "raises");
            host_->PCallFunction(0, 0);
            break;
        }
        ASSERT_EQ(1, lua_gettop(L)) << "after call " << i;
    }
    EXPECT_STREQ("sentinel", lua_tostring(L, 1));
}

}  // namespace

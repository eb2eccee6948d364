// The bit, cjson, system and math modules and the host's own globals.
#include <ctime>

#include "app/AppControl.h"
#include "diag/LogModule.h"
#include "script/LuaProfile.h"
#include "script/ScriptGlobals.h"
#include "ScriptTestSupport.h"

namespace {

using ScriptBinding = ScriptTest;

TEST_F(ScriptBinding, BitBehavesAsLuaBitOp) {
    // Shift counts use their low five bits, so lshift by 33 acts as a shift by 1 and gives 2.
    // Results are signed 32-bit values: rol(0x12345678, 4) is 0x23456781, or 591751041. toint cuts
    // towards zero and wraps modulo 2^32, so 1e20 gives 1661992960 and 2^31 turns negative;
    // anything that is not a number, even '12', gives 0.
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"bit.band(0xffffffff, 1)", "1"},
        {"bit.bor(1, 2, 4, 8)", "15"},
        {"bit.bxor(5, 3, 1)", "7"},
        {"bit.tobit(0xffffffff)", "-1"},
        {"bit.bnot(0)", "-1"},
        {"bit.lshift(1, 33)", "2"},
        {"bit.rshift(-1, 28)", "15"},
        {"bit.arshift(-256, 4)", "-16"},
        {"bit.rol(0x12345678, 4)", "591751041"},
        {"bit.ror(1, 1)", "-2147483648"},
        {"bit.bswap(0x12345678)", "2018915346"},
        {"bit.tohex(255)", "000000ff"},
        {"bit.toint(3.9)", "3"},
        {"bit.toint(-3.9)", "-3"},
        {"bit.toint('12')", "0"},
        {"bit.toint(nil)", "0"},
        {"bit.toint(0/0)", "0"},
        {"bit.toint(1e20)", "1661992960"},
        {"bit.toint(2^31)", "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, Eval(c.expression)) << c.expression;
}

TEST_F(ScriptBinding, BitKeepsTheBuiltinFunctions) {
    EXPECT_EQ("true", Eval("package.loaded.bit == bit and require('bit') == bit"));
    // LuaJIT prints its own library functions as "builtin". Finding the word on band but not on
    // toint shows that toint was added to the original table and the fast functions were not
    // replaced.
    EXPECT_EQ("true", Eval("tostring(bit.band):find('builtin') ~= nil"));
    EXPECT_EQ("false", Eval("tostring(bit.toint):find('builtin') ~= nil"));
}

TEST_F(ScriptBinding, CjsonIsPreloaded) {
    EXPECT_EQ("function", Eval("type(package.preload.cjson)"));
    // Has to be checked before the first require, which would fill package.loaded.cjson.
    EXPECT_EQ("nil", Eval("package.loaded.cjson"));
    EXPECT_EQ("[1,2,3]", Eval("require('cjson').encode({1, 2, 3})"));
    EXPECT_EQ("7", Eval("require('cjson').decode('{\"a\":7}').a"));
}

TEST_F(ScriptBinding, PrintIsSilentAndLogInfoRaisesLikePrint) {
    Run("print('nothing', 1, nil)");
    // A __tostring that returns a table makes loginfo raise. pcall catches that, and the message
    // names 'print' although loginfo was called, as the standard print would word it.
    Run("ok, message = pcall(loginfo, setmetatable({}, {__tostring = function() return {} end}))");
    EXPECT_EQ("false", Eval("ok"));
    EXPECT_EQ("'tostring' must return a string to 'print'", Eval("message"));
    Run("performinfo('ignored', 2)");
}

TEST_F(ScriptBinding, LogInfoWritesTheScriptLog) {
    LogModule module;
    ASSERT_TRUE(module.Init());
    const std::string logDir = MakeScriptTempDir("log");
    CCOpenLog(&module, logDir.c_str());
    Run("loginfo('hello', 42, nil, true) loginfo(string.rep('x', 3000)) loginfo(string.rep('y', 2500), "
        "string.rep('z', 2500))");
    // The log is closed before client.log is read, so that the lines written above are in the
    // file.
    CCCloseLog();
    module.Release();
    std::ifstream in(logDir + "/client.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(logDir);
    EXPECT_NE(std::string::npos, text.find("hello\t42\tnil\ttrue")) << text;
    EXPECT_NE(std::string::npos, text.find(std::string(3000, 'x') + "\n")) << "a 3000-byte line stays whole";
    // 5001 bytes joined: the line is cut at 4095 bytes and says so.
    const size_t cut = text.find(std::string(2500, 'y') + "\t" + std::string(1000, 'z'));
    // A hit here proves that the long line kept its beginning: 2500 y, the joining tab and at
    // least 1000 z.
    ASSERT_NE(std::string::npos, cut);
    // Steps back to the start of the log line, so whatever the log puts before the text counts
    // too. If no newline comes before it, npos + 1 wraps to 0, the start of the file.
    const size_t lineStart = text.rfind('\n', cut) + 1;
    const size_t lineEnd = text.find('\n', cut);
    // The limit of 4095 bytes covers the whole line, including its prefix and its newline, hence
    // the + 1.
    EXPECT_EQ(lineEnd + 1 - lineStart, 4095u);
    // The mark is 8 bytes long: three for the UTF-8 ellipsis and five for "[cut]".
    EXPECT_EQ(text.substr(lineEnd - 8, 8), "\xE2\x80\xA6[cut]");
}

TEST_F(ScriptBinding, PrintReachesLogAndStdoutOnlyWithTheDeveloperSwitch) {
    LogModule module;
    ASSERT_TRUE(module.Init());
    const std::string logDir = MakeScriptTempDir("print");
    CCOpenLog(&module, logDir.c_str());
    testing::internal::CaptureStdout();
    Run("print('silent', 1)");
    // The switch is set through a free function and not through the host, so it is turned off
    // again here and does not carry over into later tests.
    SetScriptPrintEnabled(true);
    Run("print('hi', 1, nil)");
    SetScriptPrintEnabled(false);
    Run("print('silent again')");
    const std::string out = testing::internal::GetCapturedStdout();
    CCCloseLog();
    module.Release();
    std::ifstream in(logDir + "/client.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(logDir);
    // The exact comparison also proves that the prints before and after the switch wrote nothing
    // to standard output.
    EXPECT_EQ(out, "print: hi\t1\tnil\n");
    EXPECT_NE(std::string::npos, text.find("lua (Info): print: hi\t1\tnil\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("silent")) << text;
}

class RecordingApp : public AppControl {
public:
    // Writes the flag into the record, so the test can tell a missing argument, which arrives as
    // false, from an explicit true.
    void ReconnectPlatfrom(bool autoRelogin) override { calls += autoRelogin ? "reconnect(true) " : "reconnect(false) "; }
    void ExitGame() override { calls += "exit "; }
    void SendLuaCmd(const char* text) override { calls += std::string("cmd(") + text + ") "; }
    void DisableAutoConnect() override { calls += "disable "; }
    std::string calls;
};

TEST_F(ScriptBinding, ApplicationRequestsReachTheApplication) {
    Run("ReconnectPlatfrom(true) ExitGame() SendLuaCmd('p') DisableAutoConnect()");  // no application: nothing
    RecordingApp app;
    AppControl::Set(&app);
    // The number passed to the second SendLuaCmd is not taken as text: the expected record has no
    // "cmd(5)".
    Run("ReconnectPlatfrom(true) ReconnectPlatfrom() ExitGame() SendLuaCmd('reloadscripts') SendLuaCmd(5)"
        " DisableAutoConnect()");
    // The application lives on this test's stack, so the global pointer is cleared before it goes
    // out of scope.
    AppControl::Set(nullptr);
    EXPECT_EQ("reconnect(true) reconnect(false) exit cmd(reloadscripts) disable ", app.calls);
}

TEST_F(ScriptBinding, Utf8Helpers) {
    // Positions and lengths count characters, not bytes: 'h\195\169llo' is 6 bytes but 5
    // characters. Positions start at 1, and 0 is treated like 1. A length past the end is
    // shortened, so (4, 100) gives "lo", and a start past the end gives an empty string.
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"cc_utf8_strlen('h\\195\\169llo')", "5"},
        {"cc_utf8_strlen('\\228\\189\\160\\229\\165\\189')", "2"},
        {"cc_utf8_strlen('')", "0"},
        {"cc_utf8_strlen(nil)", "0"},
        {"get_sub_utf_str('h\\195\\169llo', 2, 3)", "\xC3\xA9ll"},
        {"get_sub_utf_str('h\\195\\169llo', 1, 1)", "h"},
        {"get_sub_utf_str('h\\195\\169llo', 0, 2)", "h\xC3\xA9"},
        {"get_sub_utf_str('h\\195\\169llo', 4, 100)", "lo"},
        {"get_sub_utf_str('h\\195\\169llo', 9, 1)", ""},
        {"get_sub_utf_str('abc', 1, 0)", ""},
        {"get_sub_utf_str('\\228\\189\\160\\229\\165\\189', 2, 1)", "\xE5\xA5\xBD"},
        {"get_sub_utf_str(nil, 1, 1)", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, Eval(c.expression)) << c.expression;
}

TEST_F(ScriptBinding, CurTimeSecondIsTheWallClock) {
    const double now = std::stod(Eval("CCTime.curTimeSecond()"));
    // Five seconds of tolerance allow for the time that passes between the two clock readings.
    EXPECT_NEAR(static_cast<double>(std::time(nullptr)), now, 5.0);
    // The colon form passes CCTime itself as an extra argument, which must not change the result.
    // Rounding to 1000 seconds normally hides a tick between the two calls.
    EXPECT_EQ(Eval("math.floor(CCTime:curTimeSecond() / 1000)"), Eval("math.floor(CCTime.curTimeSecond() / 1000)"));
}

TEST_F(ScriptBinding, MathValuesAndFunctions) {
    // Uses the three ways to create a value: new_local, calling the class, and new. c comes from
    // new because it is deleted by hand at the end.
    Run("a = kmVec2:new_local(3, 4) b = kmVec2(1, 2) c = kmVec2:new(0, 0)");
    // With a = (3, 4) and b = (1, 2) the difference is (2, 2), so the distance is the root of 8,
    // 2.8284. Components are single precision, hence 0.60000002384186 for 3/5. Dividing by zero
    // gives 0 and not infinity, and normalising a zero vector gives 0. The select('#') rows show
    // that a missing or nil operand yields no result at all, not a nil.
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"a.x + a.y", "7"},
        {"kmVec2Length(a)", "5"},
        {"kmVec2LengthSq(a)", "25"},
        {"kmVec2Dot(a, b)", "11"},
        {"string.format('%.4f', kmVec2Diatance(a, b))", "2.8284"},
        {"kmVec2AddEx(a, b).x", "4"},
        {"kmVec2SubtractEx(a, b).y", "2"},
        {"kmVec2MultEx(a, b).y", "8"},
        {"kmVec2DivEx(a, c).x", "0"},
        {"kmVec2ScaleEx(a, 2).y", "8"},
        {"kmVec2MidPoint(a, b).x", "2"},
        {"kmVec2NormalizeEx(a).x", "0.60000002384186"},
        {"kmVec2NormalizeEx(c).x", "0"},
        {"kmVec2DAngleTo(kmVec2(1, 0), kmVec2(0, 1))", "90"},
        {"kmVec2DAngleTo(kmVec2(1, 0), kmVec2(0, -1))", "-90"},
        {"kmVec2Length('nope')", "0"},
        {"select('#', kmVec2ScaleEx(a))", "0"},
        {"select('#', kmVec2AddEx(a, nil))", "0"},
        {"kmVec3(1, 2, 3).z", "3"},
        {"kmQuaternionNormalizeFactor(kmQuaternion(0, 0, 0, 2))", "0.5"},
        {"kmQuaternionNormalizeEx(kmQuaternion(0, 0, 0, 2)).w", "1"},
        {"kmQuaternionScaleEx(kmQuaternion(1, 1, 1, 1), 3).y", "3"},
        {"kmQuaternionAddEx(kmQuaternion(1, 2, 3, 4), kmQuaternion(1, 1, 1, 1)).z", "4"},
        {"kmQuaternionSubEx(kmQuaternion(1, 2, 3, 4), kmQuaternion(1, 1, 1, 1)).w", "3"},
        {"Degree(180):valueRadians()", "3.1415927410126"},
        {"Radian(Degree(90)):valueDegrees()", "90"},
        {"(Degree(30) + Degree(60)):valueDegrees()", "90"},
        {"(Degree(90) - Radian(math.pi / 2)):valueDegrees()", "0"},
        {"(Radian(2) * 3):valueRadians()", "6"},
        {"(Radian(2) / 0):valueRadians()", "0"},
        {"Degree(10) < Degree(20)", "true"},
        {"Degree(20) <= Degree(20)", "true"},
        {"Degree(180) == Degree(181)", "false"},
        {"Degree(45) == Degree(45)", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, Eval(c.expression)) << c.expression;
    Run("a.x = 10 a.y = 'not a number'");
    // Assigning a string to a number field raises no error and leaves the old value, so y is still
    // 4.
    EXPECT_EQ("10 4", Eval("a.x .. ' ' .. a.y"));
    // A deleted value reads nothing and is never collected a second time.
    Run("c:delete() c:delete()");
    EXPECT_EQ("nil", Eval("c.x"));
    // Drops the last references and collects twice, since Lua runs finalisers in one cycle and
    // frees the memory in a later one. c stays reachable here although it was deleted.
    Run("a = nil b = nil collectgarbage() collectgarbage()");
}

TEST_F(ScriptBinding, ProfilerCountsCallsUntilEnded) {
    LuaProfile* profiler = host_->GetProfiler();
    Run("function work(n) local s = 0 for i = 1, n do s = s + i end return s end");
    profiler->Start();
    // LuaJIT does not call debug hooks from compiled code, so jit.off() keeps the loop and its
    // calls in the interpreter.
    Run("jit.off() for i = 1, 3 do work(10) end");
    bool counted = false;
    // Searches for part of the key, so the test does not depend on how the rest is formatted. The
    // count must be exactly 3, one for each call in the loop.
    for (const auto& [key, entry] : profiler->Results()) {
        if (key.find("function work") != std::string::npos && entry.calls == 3) counted = true;
    }
    EXPECT_TRUE(counted);
    // End also clears the results, so they have to be read before it.
    profiler->End();
    EXPECT_TRUE(profiler->Results().empty());
    profiler->Start();
    // Closing the host while profiling must stop the profiler. The pointer is used once more
    // afterwards, so the object has to outlive Close.
    host_->Close();
    EXPECT_FALSE(profiler->IsRunning());
}

}  // namespace

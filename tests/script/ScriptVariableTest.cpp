// Reading and writing nested script values by key path.
#include "ScriptTestSupport.h"

namespace {

using ScriptVariable = ScriptTest;

// A missing table and a missing field both return 1 and leave the caller's variable alone, so a
// caller can load it with the default beforehand.
TEST_F(ScriptVariable, MissingValuesKeepTheDefault) {
    int fps = 45;
    EXPECT_EQ(1, host_->getLuaVariable("ss>i", "ConfigTable", "fps", &fps));
    EXPECT_EQ(45, fps);
    EXPECT_TRUE(Logged("GetGlobal Format Error![ss>i]")) << "ConfigTable itself is missing";

    Run("ConfigTable = {name = 'x'}");
    // Dropping the earlier lines matters here, because the checks below expect exactly one line
    // and read it by index.
    lines_.clear();
    EXPECT_EQ(1, host_->getLuaVariable("ss>i", "ConfigTable", "fps", &fps));
    EXPECT_EQ(45, fps);
    ASSERT_EQ(1u, lines_.size());
    EXPECT_EQ(4, lines_[0].first);
    EXPECT_EQ("GetGlobal/GetGlobal Format Error![ss>i]", lines_[0].second);

    std::string text = "default";
    EXPECT_EQ(1, host_->getLuaVariable("ss>s", "ConfigTable", "fps", &text));
    EXPECT_EQ("default", text);
    EXPECT_TRUE(Logged("GetGlobal Format Error![ss>s]"));
    // Failed reads must also pop what they pushed, so the stack is back at height 0 after all
    // three.
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(ScriptVariable, ReadsEveryValueLetter) {
    Run("ConfigTable = {fps = 30.7, big = 3e9, huge = 2^40, ratio = 0.5, on = true, title = 'Velmora',"
        " EnablePixelPickMatchKey = {'first', 'second', 'third'}}");
    int32_t fps = 0;
    uint32_t big = 0;
    int64_t huge = 0;
    uint64_t uhuge = 0;
    double ratio = 0;
    bool on = false;
    std::string title;
    EXPECT_EQ(0, host_->getLuaVariable("ss>i", "ConfigTable", "fps", &fps));
    EXPECT_EQ(0, host_->getLuaVariable("ss>I", "ConfigTable", "big", &big));
    EXPECT_EQ(0, host_->getLuaVariable("ss>l", "ConfigTable", "huge", &huge));
    EXPECT_EQ(0, host_->getLuaVariable("ss>L", "ConfigTable", "huge", &uhuge));
    EXPECT_EQ(0, host_->getLuaVariable("ss>d", "ConfigTable", "ratio", &ratio));
    EXPECT_EQ(0, host_->getLuaVariable("ss>b", "ConfigTable", "on", &on));
    EXPECT_EQ(0, host_->getLuaVariable("ss>s", "ConfigTable", "title", &title));
    EXPECT_EQ(30, fps);
    EXPECT_EQ(3000000000u, big);
    EXPECT_EQ(int64_t(1) << 40, huge);
    EXPECT_EQ(uint64_t(1) << 40, uhuge);
    EXPECT_EQ(0.5, ratio);
    EXPECT_TRUE(on);
    EXPECT_EQ("Velmora", title);

    std::string key;
    EXPECT_EQ(0, host_->getLuaVariable("ssi>s", "ConfigTable", "EnablePixelPickMatchKey", 3, &key));
    EXPECT_EQ("third", key);
    // With s# the room goes in through capacity. 'second' does not fit 4 bytes, so three
    // characters and a terminating zero are stored, and capacity comes back as 3, the length
    // without the terminator.
    char buffer[4];
    size_t capacity = sizeof buffer;
    EXPECT_EQ(0, host_->getLuaVariable("ssi>s#", "ConfigTable", "EnablePixelPickMatchKey", 2, buffer, &capacity));
    EXPECT_STREQ("sec", buffer);
    EXPECT_EQ(3u, capacity);
    // Index 4 is past the three elements, so key still holds the text of the earlier read.
    EXPECT_EQ(1, host_->getLuaVariable("ssi>s", "ConfigTable", "EnablePixelPickMatchKey", 4, &key));
    EXPECT_EQ("third", key);
    EXPECT_EQ(0, lua_gettop(L));
}

// Each format breaks a rule: no key, a first key that is not a string, no '>', no value letter, an
// unknown letter, or two values.
TEST_F(ScriptVariable, MalformedPathsFail) {
    int value = 9;
    for (const char* format : {"", ">i", "is>i", "ss", "ss>", "ss>q", "ss>ii", "sx>i"}) {
        EXPECT_EQ(1, host_->getLuaVariable(format, "a", "b", &value)) << format;
        EXPECT_TRUE(Logged(std::string("GetGlobal Format Error![") + format + "]")) << format;
        EXPECT_EQ(1, host_->setLuaVariable(format, "a", "b", 1)) << format;
        EXPECT_TRUE(Logged(std::string("SetGlobal Format Error![") + format + "]")) << format;
    }
    EXPECT_EQ(9, value);
    // A refused write must not create its first table either, even for ss>q, where both keys are
    // well formed.
    EXPECT_EQ("nil", Eval("a"));
}

TEST_F(ScriptVariable, WritingCreatesTheTablesOnTheWay) {
    EXPECT_EQ(0, host_->setLuaVariable("ss>d", "Status", "NowTime", 1.5));
    EXPECT_EQ("1.5", Eval("Status.NowTime"));
    double now = 0;
    EXPECT_EQ(0, host_->getLuaVariable("ss>d", "Status", "NowTime", &now));
    EXPECT_EQ(1.5, now);

    // Five keys mean that four nested tables, Cookies down to value, must exist before
    // last_account can be stored.
    EXPECT_EQ(0, host_->setLuaVariable("sssss>s", "Cookies", "Common", "login_data", "value", "last_account", "hero"));
    EXPECT_EQ("hero", Eval("Cookies.Common.login_data.value.last_account"));
    // A non-table on the way is replaced by a table; siblings stay.
    Run("Cookies.Common.flag = 5 Cookies.Common.login_data = 'text'");
    EXPECT_EQ(0, host_->setLuaVariable("sss>i", "Cookies", "Common", "login_data", 7));
    EXPECT_EQ("7", Eval("Cookies.Common.login_data"));
    EXPECT_EQ("5", Eval("Cookies.Common.flag"));

    // A length follows the pointer for s#, so the zero byte in the middle does not end the string.
    EXPECT_EQ(0, host_->setLuaVariable("s>s#", "Blob", "a\0b", 3));
    EXPECT_EQ("3", Eval("#Blob"));
    EXPECT_EQ(0, host_->setLuaVariable("si>b", "List", 2, 1));
    EXPECT_EQ("true", Eval("List[2]"));
    EXPECT_EQ(0, host_->setLuaVariable("s>l", "Big", int64_t(1) << 40));
    EXPECT_EQ("1099511627776", Eval("string.format('%d', Big)"));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(ScriptVariable, StrictGlobalsCannotAbortTheProcess) {
    // Scripts may make undefined globals raise; native reads and writes go around that.
    Run("setmetatable(_G, {__index = function(_, k) error('undefined ' .. k) end,"
        " __newindex = function(_, k) error('assigning ' .. k) end})");
    // A metamethod error outside a protected call ends in Lua's panic function and then the end of
    // the process, so none of these calls may trigger __index or __newindex on _G.
    int value = 4;
    EXPECT_EQ(1, host_->getLuaVariable("ss>i", "Nope", "x", &value));
    EXPECT_EQ(0, host_->setLuaVariable("ss>i", "Fresh", "x", 8));
    EXPECT_EQ(0, host_->getLuaVariable("ss>i", "Fresh", "x", &value));
    EXPECT_EQ(8, value);
    EXPECT_EQ(1, host_->CallFunctionDirectly("NoSuchFunction", ""));
}

}  // namespace

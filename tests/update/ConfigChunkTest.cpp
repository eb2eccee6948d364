// The configuration reply from the server runs sandboxed in the one script
// state: text only, no global but its table, bounded, and only plain values out.
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "../script/ScriptTestSupport.h"
#include "script/ConfigChunk.h"

namespace {

using Values = std::map<std::string, ConfigChunkValue>;
using R = ConfigChunkResult;

// Every global of the state with its type and identity (or value), to see that
// a run leaves them alone.
std::set<std::string> GlobalShape(lua_State* L) {
    std::set<std::string> shape;
    int top = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        // Keys of other types are passed over; lua_tostring would convert a numeric key in place,
        // and lua_next could then no longer find its position.
        if (lua_type(L, -2) == LUA_TSTRING) {
            std::string entry = std::string(lua_tostring(L, -2)) + ":" + lua_typename(L, lua_type(L, -1)) + ":";
            if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
                // The conversion works on a copy, since lua_tostring turns a number into a string
                // in its own stack slot.
                lua_pushvalue(L, -1);
                entry += lua_tostring(L, -1);
                lua_pop(L, 1);
            } else {
                // Tables and functions are told apart by address, so replacing a library table
                // with an equal copy still changes the shape.
                entry += std::to_string(reinterpret_cast<uintptr_t>(lua_topointer(L, -1)));
            }
            shape.insert(entry);
        }
        // Pops the value only; the key must stay on top for the next lua_next.
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return shape;
}

// Does nothing. Its address serves as a marker to see that the caller's hook is back after a run.
void CallHook(lua_State*, lua_Debug*) {}

class ConfigChunkTest : public ScriptTest {
protected:
    // Runs code as the configuration chunk and checks that the state comes back as it was.
    R RunChunk(const std::string& code, uint64_t budget = kConfigChunkBudget) {
        std::set<std::string> before = GlobalShape(L);
        int top = lua_gettop(L);
        // A caller's hook is put in place first, so a run that leaves its own hook or mask behind,
        // or clears this one, fails the checks below.
        lua_sethook(L, CallHook, LUA_MASKCALL, 0);
        R result = RunConfigChunk(L, code.data(), code.size(), "MobileTable ", "MobileTable", budget, values_, error_);
        EXPECT_EQ(top, lua_gettop(L)) << code;
        EXPECT_EQ(before, GlobalShape(L)) << code;
        EXPECT_EQ(&CallHook, lua_gethook(L)) << code;
        EXPECT_EQ(LUA_MASKCALL, lua_gethookmask(L)) << code;
        // Collection must be running again as well, whatever the outcome of the chunk.
        EXPECT_NE(0, lua_gc(L, LUA_GCISRUNNING, 0)) << code;
        lua_sethook(L, nullptr, 0, 0);
        // A method call on a string goes through the metatable shared by all strings. The same
        // call fails inside the chunk (see the "string methods" case), so this shows that the
        // block ends with the run.
        EXPECT_EQ("xxx", Eval("('x'):rep(3)")) << "string methods are back after " << code;
        // A refusal must leave no partial values and must give a reason.
        if (result != R::kOk) {
            EXPECT_TRUE(values_.empty()) << code;
            EXPECT_FALSE(error_.empty()) << code;
        }
        return result;
    }

    std::string Text(const std::string& key) const {
        auto it = values_.find(key);
        return it != values_.end() && it->second.type == ConfigChunkValue::Type::kString ? it->second.text : "<none>";
    }
    double Number(const std::string& key) const {
        auto it = values_.find(key);
        // Here -1 stands for missing or not a number; it works as a marker because no test expects
        // -1 as a real value.
        return it != values_.end() && it->second.type == ConfigChunkValue::Type::kNumber ? it->second.number : -1;
    }

    Values values_;
    std::string error_;
};

TEST_F(ConfigChunkTest, ReadsANormalReply) {
    const std::string reply =
        "MobileTable = {}\n"
        "MobileTable.res_root = \"http://127.0.0.1:8080/res/\"\n"
        "MobileTable.update_cgi_url = 'http://127.0.0.1:8080/cgi/diff.php'\n"
        "MobileTable.open_yunce = 1\n"
        "MobileTable[\"android_is_violence\"] = 0\n"
        "local root = MobileTable.res_root\n"
        "MobileTable.diff_cgi = root .. 'diff'\n"
        "MobileTable.cdn_rewrite = 2 * 0.5\n"
        "MobileTable.debug = true\n";
    ASSERT_EQ(R::kOk, RunChunk(reply)) << error_;
    // Seven fields are assigned; the local root is not one of them, though diff_cgi is built from
    // it.
    EXPECT_EQ(7u, values_.size());
    EXPECT_EQ("http://127.0.0.1:8080/res/", Text("res_root"));
    EXPECT_EQ("http://127.0.0.1:8080/cgi/diff.php", Text("update_cgi_url"));
    EXPECT_EQ("http://127.0.0.1:8080/res/diff", Text("diff_cgi"));
    EXPECT_EQ(1, Number("open_yunce"));
    EXPECT_EQ(0, Number("android_is_violence"));
    EXPECT_EQ(1, Number("cdn_rewrite"));
    ASSERT_EQ(1u, values_.count("debug"));
    EXPECT_EQ(ConfigChunkValue::Type::kBool, values_["debug"].type);
    EXPECT_TRUE(values_["debug"].flag);
}

TEST_F(ConfigChunkTest, TableNameReadsAsNilBeforeItIsSet) {
    // The local is read before the assignment, so was_nil is true only if the name reads as nil.
    // Reading it must not count as a forbidden global either.
    ASSERT_EQ(R::kOk, RunChunk("local before = MobileTable\nMobileTable = { was_nil = before == nil }")) << error_;
    ASSERT_EQ(1u, values_.count("was_nil"));
    EXPECT_TRUE(values_["was_nil"].flag);
}

TEST_F(ConfigChunkTest, KeepsOnlyPlainStringKeyedValues) {
    const std::string reply =
        "MobileTable = { res_root = 'r', n = 3, sub = { a = 1 }, fn = function() return 1 end,\n"
        "  co = nil, 'array', [2.5] = 'x', [true] = 'y' }\n";
    ASSERT_EQ(R::kOk, RunChunk(reply)) << error_;
    // Only res_root and n remain. The nested table, the function and the entries with number or
    // boolean keys are dropped without failing the run, and co = nil creates no entry at all.
    EXPECT_EQ(2u, values_.size());
    EXPECT_EQ("r", Text("res_root"));
    EXPECT_EQ(3, Number("n"));
}

// The code is a std::string, not a C string, because bytecode can contain zero bytes.
struct Refusal {
    const char* name;
    std::string code;
    R expected;
};

TEST_F(ConfigChunkTest, RefusesHostileReplies) {
    ASSERT_EQ(0, luaL_loadstring(L, "MobileTable = { res_root = 'evil' }"));
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "dump");
    // The stack holds the compiled function, the string table and dump, so index -3 is the
    // function. The call replaces dump and its argument with one result, which leaves three values
    // to pop.
    lua_pushvalue(L, -3);
    ASSERT_EQ(0, lua_pcall(L, 1, 1, 0));
    size_t dumpLength = 0;
    const char* dumped = lua_tolstring(L, -1, &dumpLength);
    // Copied with its length before the pop, as Lua may free the string once it is off the stack.
    const std::string bytecode(dumped, dumpLength);
    lua_pop(L, 3);
    // Compiled chunks start with the escape byte; without it the first cases would not test
    // bytecode.
    ASSERT_EQ('\x1b', bytecode[0]);

    // Each case names the exact reason for refusal. The recursive closure uses a tail call, which
    // does not grow the stack, so it ends at the budget and not in a stack overflow. The memory
    // case would double 16 bytes 40 times, to 2^44 bytes, and is also expected as kBudget.
    const Refusal cases[] = {
        {"bytecode", bytecode, R::kBytecode},
        {"bytecode behind a shebang line", "#!x\n" + bytecode, R::kSyntax},
        {"does not compile", "MobileTable = {", R::kSyntax},
        {"os.exit", "MobileTable = {} os.exit(3)", R::kForbiddenGlobal},
        {"io", "MobileTable = { f = io.open('/etc/passwd') }", R::kForbiddenGlobal},
        {"print", "print('hello')", R::kForbiddenGlobal},
        {"require", "local ffi = require('ffi')", R::kForbiddenGlobal},
        {"_G", "MobileTable = _G", R::kForbiddenGlobal},
        {"setmetatable", "MobileTable = setmetatable({}, {})", R::kForbiddenGlobal},
        {"writes another global", "MobileTable = {} res_root = 'x'", R::kForbiddenGlobal},
        {"writes another global from a closure", "local function f() other = 1 end MobileTable = {} f()",
         R::kForbiddenGlobal},
        // error itself is a global the chunk cannot reach; the errors it can raise come from the VM.
        {"error()", "MobileTable = {} error('boom')", R::kForbiddenGlobal},
        {"calls a missing field", "MobileTable = {} MobileTable.setup()", R::kRuntimeError},
        {"arithmetic on nil", "MobileTable = { a = nil + 1 }", R::kRuntimeError},
        {"string methods", "MobileTable = { a = ('x'):rep(1e9) }", R::kRuntimeError},
        {"endless loop", "MobileTable = {} while true do end", R::kBudget},
        {"endless recursion in a closure", "local function f() return f() end MobileTable = {} f()", R::kBudget},
        {"memory bomb", "MobileTable = {} local s = 'xxxxxxxxxxxxxxxx' for i = 1, 40 do s = s .. s end",
         R::kBudget},
        {"no table", "local a = 1", R::kNoTable},
        {"not a table", "MobileTable = 'text'", R::kNoTable},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::chrono::steady_clock::now();
        // The streamed RunChunk is evaluated only when the comparison fails, so a passing case
        // runs once.
        EXPECT_EQ(c.expected, RunChunk(c.code)) << ConfigChunkResultText(RunChunk(c.code)) << ": " << error_;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "returns within a second";
    }
}

TEST_F(ConfigChunkTest, BudgetCountsInstructions) {
    const std::string loop = "MobileTable = {} for i = 1, N do end";
    auto withCount = [&](int n) { return "local N = " + std::to_string(n) + " " + loop; };
    // Each loop turn costs at least one instruction: 2000 turns cannot fit in 1000, while 100
    // turns leave room for the set-up. The last check shows that the longer loop is refused for
    // its budget alone.
    EXPECT_EQ(R::kOk, RunChunk(withCount(100), 1000)) << error_;
    EXPECT_EQ(R::kBudget, RunChunk(withCount(2000), 1000));
    EXPECT_EQ(R::kOk, RunChunk(withCount(2000), kConfigChunkBudget)) << error_;
}

TEST_F(ConfigChunkTest, PublishReplacesTheGlobalWithPlainValues) {
    Run("MobileTable = { stale = 1 }");
    ASSERT_EQ(R::kOk, RunChunk("MobileTable = { res_root = 'http://h/', open_yunce = 1, on = false, t = {} }"));
    // A guard on new globals must not stop the table from being set.
    Run("setmetatable(_G, { __newindex = function() error('strict') end })");
    int top = lua_gettop(L);
    // The old table is replaced, not merged, so stale is gone. The nested t was already left out
    // of values_ by the run, and false must arrive as false rather than nil.
    PublishConfigTable(L, "MobileTable", values_);
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_EQ("http://h/", Eval("MobileTable.res_root"));
    EXPECT_EQ("1", Eval("MobileTable.open_yunce"));
    EXPECT_EQ("false", Eval("MobileTable.on"));
    EXPECT_EQ("nil", Eval("MobileTable.stale"));
    EXPECT_EQ("nil", Eval("MobileTable.t"));
    EXPECT_EQ("nil", Eval("getmetatable(MobileTable)"));
}

TEST_F(ConfigChunkTest, WorksInAFreshState) {
    // luaL_newstate opens no libraries, so the run must manage without a string table or other
    // globals. RunConfigChunk is called directly because the helper is tied to the fixture's
    // state.
    lua_State* fresh = luaL_newstate();
    ASSERT_NE(nullptr, fresh);
    const std::string code = "MobileTable = { a = 'b' }";
    ASSERT_EQ(R::kOk, RunConfigChunk(fresh, code.data(), code.size(), "MobileTable ", "MobileTable", 1000, values_,
                                     error_))
        << error_;
    EXPECT_EQ("b", Text("a"));
    EXPECT_EQ(0, lua_gettop(fresh));
    lua_close(fresh);
}

}  // namespace

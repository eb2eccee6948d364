/*
 * Executes a Lua chunk under guard and turns the table it defines into a C++ map, which a separate
 * call can publish as a global. RunConfigChunk checks the arguments and restores the stack around
 * RunGuarded, which compiles the text, gives it a private environment and calls it with the string
 * metatable hidden and a counting hook installed. The hook and the environment's metamethods
 * record in a shared ChunkRun why they stopped the chunk, and those flags select the result code.
 * Values are copied out after the guards have been undone.
 */
#include "script/ConfigChunk.h"

#include <climits>

#include "script/LuaHeaders.h"

namespace {

// What the running chunk did, for telling its errors apart once it has unwound.
struct ChunkRun {
    const char* tableName = "";
    uint64_t budget = 0;
    uint64_t executed = 0;
    // An absolute figure: the memory in use when the run starts plus kConfigChunkMemory.
    size_t memoryLimit = 0;
    bool forbidden = false;
    // Set for the memory bound as well as for the instruction count; both are reported as kBudget.
    bool overBudget = false;
};

// The run in progress on this thread (hooks carry no upvalues).
thread_local ChunkRun* t_run = nullptr;

// LUA_GCCOUNT gives whole KiB and LUA_GCCOUNTB the remaining bytes: 300 and 512 make 307712.
size_t MemoryInUse(lua_State* L) { return size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0)); }

// Counts every VM instruction and checks the memory the chunk has taken.
void CountHook(lua_State* L, lua_Debug* ar) {
    ChunkRun* run = t_run;
    if (!run || ar->event != LUA_HOOKCOUNT) return;
    ++run->executed;
    // A budget of 1000 lets 1000 counts pass and raises on the next one.
    if (run->executed > run->budget) {
        // The flag has to be set before luaL_error, which does not return. The chunk cannot catch
        // the error, because reading pcall is itself a refused global.
        run->overBudget = true;
        luaL_error(L, "instruction budget of %llu exceeded", static_cast<unsigned long long>(run->budget));
    }
    // The collector is stopped during the run, so garbage counts too: the bound covers what was
    // allocated, not just what is still in use.
    if (MemoryInUse(L) > run->memoryLimit) {
        run->overBudget = true;
        luaL_error(L, "memory bound of %d KiB exceeded", int(kConfigChunkMemory >> 10));
    }
}

// Upvalue 1 is the light userdata that PushGuardedEnvironment binds to both metamethods.
ChunkRun* RunOf(lua_State* L) { return static_cast<ChunkRun*>(lua_touserdata(L, lua_upvalueindex(1))); }

bool IsTableName(lua_State* L, ChunkRun* run) {
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    return key && std::string(key) == run->tableName;
}

int RefuseGlobal(lua_State* L, ChunkRun* run, const char* what) {
    run->forbidden = true;
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
    return luaL_error(L, "%s of global '%s' refused", what, key);
}

// __index of the environment: the table's own name reads as nil until it is set.
int EnvIndex(lua_State* L) {
    ChunkRun* run = RunOf(L);
    if (IsTableName(L, run)) {
        // Answering nil instead of refusing lets a chunk open with a line such as T = T or {}.
        // Once the name is set, Lua finds it in the environment and no longer calls this function.
        lua_pushnil(L);
        return 1;
    }
    return RefuseGlobal(L, run, "read");
}

// __newindex of the environment: only the table's own name may be written.
int EnvNewIndex(lua_State* L) {
    ChunkRun* run = RunOf(L);
    if (!IsTableName(L, run)) return RefuseGlobal(L, run, "write");
    lua_settop(L, 3);
    // An ordinary set would call this metamethod again without end. The raw one needs exactly
    // table, key and value on the stack, hence the settop.
    lua_rawset(L, 1);
    return 0;
}

// Pushes an empty table whose metatable guards every global name.
void PushGuardedEnvironment(lua_State* L, ChunkRun* run) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushlightuserdata(L, run);
    lua_pushcclosure(L, EnvIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, run);
    lua_pushcclosure(L, EnvNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
}

// Takes the strings' shared metatable away for the run (its __index is the
// string library, reachable from any literal), and puts it back afterwards.
class StringMetatableHidden {
public:
    explicit StringMetatableHidden(lua_State* L) : L_(L) {
        lua_pushliteral(L_, "");
        had_ = lua_getmetatable(L_, -1) != 0;
        if (had_) {
            // luaL_ref pops the metatable and keeps it in the registry, so it stays reachable
            // while no string refers to it. Strings share one metatable, so clearing it through
            // this empty literal affects all of them.
            ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
            lua_pushnil(L_);
            lua_setmetatable(L_, -2);
        }
        lua_pop(L_, 1);
    }
    ~StringMetatableHidden() {
        // Without a metatable at the start nothing was stored, and ref_ must not be used.
        if (!had_) return;
        lua_pushliteral(L_, "");
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
        lua_setmetatable(L_, -2);
        lua_pop(L_, 1);
        luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
    }
    StringMetatableHidden(const StringMetatableHidden&) = delete;
    StringMetatableHidden& operator=(const StringMetatableHidden&) = delete;

private:
    lua_State* L_;
    bool had_ = false;
    int ref_ = LUA_NOREF;
};

// Installs the counting hook (and holds the collector, so that no other code's
// finalizer runs under it) for one protected call; the previous hook and
// collector state come back afterwards.
class BudgetGuard {
public:
    // Remembers the hook, the collector state and the previous t_run, so a run started inside
    // another hands control back to the outer one.
    BudgetGuard(lua_State* L, ChunkRun* run) : L_(L), previousRun_(t_run) {
        oldHook_ = lua_gethook(L_);
        oldMask_ = lua_gethookmask(L_);
        oldCount_ = lua_gethookcount(L_);
        gcRunning_ = lua_gc(L_, LUA_GCISRUNNING, 0) != 0;
        if (gcRunning_) lua_gc(L_, LUA_GCSTOP, 0);
        // Measured after the collector is stopped, so that the limit starts from a figure no
        // collection can lower.
        size_t inUse = MemoryInUse(L_);
        run->memoryLimit = inUse + kConfigChunkMemory;
        t_run = run;
        // A count of 1 calls the hook for every instruction, which is what makes executed an
        // instruction count.
        lua_sethook(L_, CountHook, LUA_MASKCOUNT, 1);
    }
    ~BudgetGuard() {
        // The hook goes first, so that CountHook cannot fire once t_run points elsewhere.
        lua_sethook(L_, oldHook_, oldMask_, oldCount_);
        t_run = previousRun_;
        if (gcRunning_) lua_gc(L_, LUA_GCRESTART, 0);
    }
    BudgetGuard(const BudgetGuard&) = delete;
    BudgetGuard& operator=(const BudgetGuard&) = delete;

private:
    lua_State* L_;
    ChunkRun* previousRun_;
    lua_Hook oldHook_ = nullptr;
    int oldMask_ = 0;
    int oldCount_ = 0;
    bool gcRunning_ = false;
};

// Other error values are described by their type name alone; no __tostring is called, so no script
// code runs here. A number is converted in place on the stack.
std::string ErrorValueText(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    return std::string("(") + lua_typename(L, type) + " error value)";
}

// Copies the plain string-keyed values of the table at index (raw access only).
void CollectPlainValues(lua_State* L, int index, std::map<std::string, ConfigChunkValue>& out) {
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // The type is tested before lua_tolstring because converting a number key in place would
        // confuse lua_next. Lengths are carried along so that zero bytes in keys and texts
        // survive.
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t keyLength = 0;
            const char* key = lua_tolstring(L, -2, &keyLength);
            ConfigChunkValue value;
            bool plain = true;
            switch (lua_type(L, -1)) {
                case LUA_TSTRING: {
                    size_t length = 0;
                    const char* text = lua_tolstring(L, -1, &length);
                    value.type = ConfigChunkValue::Type::kString;
                    value.text.assign(text, length);
                    break;
                }
                case LUA_TNUMBER:
                    value.type = ConfigChunkValue::Type::kNumber;
                    value.number = lua_tonumber(L, -1);
                    break;
                case LUA_TBOOLEAN:
                    value.type = ConfigChunkValue::Type::kBool;
                    value.flag = lua_toboolean(L, -1) != 0;
                    break;
                default: plain = false; break;
            }
            if (plain) out[std::string(key, keyLength)] = std::move(value);
        }
        // Drops the value and leaves the key, from which lua_next continues.
        lua_pop(L, 1);
    }
}

ConfigChunkResult RunGuarded(lua_State* L, const char* code, size_t length, const char* chunkName,
                             const char* tableName, uint64_t budget, std::map<std::string, ConfigChunkValue>& out,
                             std::string& error) {
    // Mode "t" below refuses bytecode as well; testing the first byte here gives it a result of
    // its own instead of a syntax error.
    if (length > 0 && static_cast<unsigned char>(code[0]) == 0x1B) {
        error = "bytecode refused";
        return ConfigChunkResult::kBytecode;
    }
    if (luaL_loadbufferx(L, code, length, chunkName, "t") != 0) {
        error = ErrorValueText(L, -1);
        return ConfigChunkResult::kSyntax;
    }
    // Compiled traces do not call the count hook, so the JIT is turned off for the chunk and the
    // functions nested in it.
    luaJIT_setmode(L, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);

    ChunkRun run;
    run.tableName = tableName;
    run.budget = budget;
    PushGuardedEnvironment(L, &run);
    // If the function sits in slot 6, the environment is in 7 and the copy called by lua_pcall in
    // 8. The call consumes the copy, and the environment remains to be read afterwards.
    int env = lua_gettop(L);
    lua_pushvalue(L, env);
    lua_setfenv(L, env - 1);
    lua_pushvalue(L, env - 1);

    int status = 0;
    {
        // The guards are undone in reverse order when the block ends: first the hook, then the
        // string metatable, which is thus restored without being counted.
        StringMetatableHidden hidden(L);
        BudgetGuard guard(L, &run);
        status = lua_pcall(L, 0, 0, 0);
    }
    if (status != 0) {
        error = ErrorValueText(L, -1);
        // A refused global and an ordinary error give the same lua_pcall status, so the flags tell
        // them apart.
        if (run.overBudget) return ConfigChunkResult::kBudget;
        if (run.forbidden) return ConfigChunkResult::kForbiddenGlobal;
        return ConfigChunkResult::kRuntimeError;
    }
    lua_pushstring(L, tableName);
    lua_rawget(L, env);
    if (lua_type(L, -1) != LUA_TTABLE) {
        error = std::string("the chunk left no table ") + tableName;
        return ConfigChunkResult::kNoTable;
    }
    CollectPlainValues(L, lua_gettop(L), out);
    return ConfigChunkResult::kOk;
}

}  // namespace

const char* ConfigChunkResultText(ConfigChunkResult result) {
    switch (result) {
        case ConfigChunkResult::kOk: return "ok";
        case ConfigChunkResult::kBytecode: return "bytecode refused";
        case ConfigChunkResult::kSyntax: return "syntax error";
        case ConfigChunkResult::kForbiddenGlobal: return "forbidden global";
        case ConfigChunkResult::kRuntimeError: return "runtime error";
        case ConfigChunkResult::kBudget: return "over budget";
        case ConfigChunkResult::kNoTable: return "no table";
    }
    return "unknown";
}

ConfigChunkResult RunConfigChunk(lua_State* L, const char* code, size_t length, const char* chunkName,
                                 const char* tableName, uint64_t budget, std::map<std::string, ConfigChunkValue>& out,
                                 std::string& error) {
    out.clear();
    error.clear();
    // Null code with length 0 passes as an empty chunk, which compiles, runs and ends in kNoTable
    // because it defines nothing.
    if (!L || (!code && length) || !tableName) {
        error = "no state, code or table name";
        return ConfigChunkResult::kNoTable;
    }
    int top = lua_gettop(L);
    lua_checkstack(L, 8);
    ConfigChunkResult result =
        RunGuarded(L, code ? code : "", length, chunkName ? chunkName : "=config", tableName, budget, out, error);
    if (result != ConfigChunkResult::kOk) out.clear();
    // RunGuarded returns with its function, environment and messages still on the stack; this one
    // line clears them for every result.
    lua_settop(L, top);
    return result;
}

void PublishConfigTable(lua_State* L, const char* tableName, const std::map<std::string, ConfigChunkValue>& values) {
    if (!L || !tableName) return;
    int top = lua_gettop(L);
    lua_checkstack(L, 4);
    lua_pushstring(L, tableName);
    // The size is merely a hint for preallocation; a count too large for int becomes 0 and the
    // table grows as needed.
    lua_createtable(L, 0, int(values.size() < INT_MAX ? values.size() : 0));
    for (const auto& [key, value] : values) {
        lua_pushlstring(L, key.data(), key.size());
        switch (value.type) {
            case ConfigChunkValue::Type::kString: lua_pushlstring(L, value.text.data(), value.text.size()); break;
            case ConfigChunkValue::Type::kNumber: lua_pushnumber(L, value.number); break;
            case ConfigChunkValue::Type::kBool: lua_pushboolean(L, value.flag); break;
        }
        lua_rawset(L, -3);
    }
    // Raw, so that a guard the scripts put on their globals cannot raise outside a protected call.
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_settop(L, top);
}

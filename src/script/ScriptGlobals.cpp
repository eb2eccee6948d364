#include "script/ScriptGlobals.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "diag/Log.h"
#include "script/LuaHeaders.h"

namespace {

// One byte more than a log line holds, so the log sees (and marks) a line it must cut.
constexpr size_t kJoinedTextSize = 4097;

std::atomic<bool> g_printEnabled{false};

// Joins every argument through the global tostring, tab-separated, into out
// (truncated at size - 1 bytes). Raises like print for a non-string tostring.
void JoinArguments(lua_State* L, char* out, size_t size) {
    const int count = lua_gettop(L);
    size_t used = 0;
    out[0] = 0;
    // Looked up on each call, so a tostring replaced by scripts is the one used; it stays at count
    // + 1.
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, count + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (!text) {
            luaL_error(L, "'tostring' must return a string to 'print'");
            return;
        }
        if (i > 1 && used + 1 < size) out[used++] = '\t';
        // used never exceeds size - 1, so this cannot wrap: at 1020 of 1024 the tab makes it 1021
        // and leaves room for 2 bytes.
        const size_t room = size - 1 - used;
        const size_t take = length < room ? length : room;
        std::memcpy(out + used, text, take);
        used += take;
        out[used] = 0;
        lua_pop(L, 1);
    }
}

int Print(lua_State* L) {
    if (!g_printEnabled.load(std::memory_order_relaxed)) return 0;
    char text[kJoinedTextSize];
    JoinArguments(L, text, sizeof text);
    const std::string line = std::string("print: ") + text;
    CCLuaLog(4, line.c_str());
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}

int LogInfo(lua_State* L) {
    char text[kJoinedTextSize];
    JoinArguments(L, text, sizeof text);
    CCLuaLog(4, text);
    return 0;
}

int PerformInfo(lua_State* L) {
    char text[kJoinedTextSize];
    JoinArguments(L, text, sizeof text);
    return 0;
}

}  // namespace

void OpenScriptGlobals(lua_State* L) {
    lua_register(L, "print", Print);
    lua_register(L, "loginfo", LogInfo);
    lua_register(L, "performinfo", PerformInfo);
}

void SetScriptPrintEnabled(bool enabled) { g_printEnabled.store(enabled); }

bool IsScriptPrintEnabled() { return g_printEnabled.load(); }

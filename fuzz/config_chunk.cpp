// Runs arbitrary text as the configuration reply in a fresh script state per
// input, with the standard libraries open so that there is something to reach
// for, and checks that the state comes back as it was.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "script/ConfigChunk.h"
#include "script/LuaHeaders.h"

namespace {

int CountGlobals(lua_State* L) {
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        ++count;
        lua_pop(L, 1);
    }
    return count;
}

bool StringsHaveMethods(lua_State* L) {
    lua_pushliteral(L, "");
    bool has = lua_getmetatable(L, -1) != 0;
    lua_settop(L, 0);
    return has;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = luaL_newstate();
    if (!L) return 0;
    luaL_openlibs(L);
    int globals = CountGlobals(L);
    std::map<std::string, ConfigChunkValue> values;
    std::string error;
    ConfigChunkResult result = RunConfigChunk(L, reinterpret_cast<const char*>(data), size, "MobileTable ",
                                              "MobileTable", 100000, values, error);
    if (lua_gettop(L) != 0 || CountGlobals(L) != globals || !StringsHaveMethods(L)) __builtin_trap();
    if (lua_gethook(L) != nullptr || lua_gc(L, LUA_GCISRUNNING, 0) == 0) __builtin_trap();
    if (result != ConfigChunkResult::kOk && !values.empty()) __builtin_trap();
    PublishConfigTable(L, "MobileTable", values);
    if (lua_gettop(L) != 0) __builtin_trap();
    lua_close(L);
    return 0;
}

#pragma once
// Handlers: integer ids for script functions and tables that native objects
// keep instead of script values. Ids grow for the life of the process and are
// never reused, so a stale id finds nothing rather than someone else's function.
#include "script/LuaHeaders.h"

// Handlers live directly in the registry at base + id: one lookup per push on
// the hot path of every callback. The bases sit far above the small integer
// keys luaL_ref hands out, so the two never meet.
constexpr int kScriptFunctionRefBase = 1 << 29;
constexpr int kScriptTableRefBase = 1 << 30;
constexpr int kScriptRefMaxId = (1 << 29) - 1;

// Pushes the value stored under base + id if it has type; else nil and false.
inline bool ScriptPushRefValue(lua_State* L, int id, int base, int type) {
    if (id > 0 && id <= kScriptRefMaxId) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, base + id);
        if (lua_type(L, -1) == type) return true;
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    return false;
}

// The fix-up module's place in the start-up order; the registry needs no set-up.
void OpenScriptRegistry(lua_State* L);

// Registers the function at index; returns its id, or 0 when the value is not a function.
int ScriptRefFunction(lua_State* L, int index);
// Pushes the function registered under id and returns true; pushes nil and returns false if none.
inline bool ScriptPushFunctionById(lua_State* L, int id) {
    return ScriptPushRefValue(L, id, kScriptFunctionRefBase, LUA_TFUNCTION);
}
// Forgets the function registered under id (no-op for unknown ids).
void ScriptRemoveFunctionById(lua_State* L, int id);

// The same three for tables.
int ScriptRefTable(lua_State* L, int index);
inline bool ScriptPushTableById(lua_State* L, int id) {
    return ScriptPushRefValue(L, id, kScriptTableRefBase, LUA_TTABLE);
}
void ScriptRemoveTableById(lua_State* L, int id);

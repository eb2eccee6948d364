/*
 * Stores functions and tables in the Lua registry at a per-kind base plus an id, drawn from one
 * counter so a function and a table never share an id.
 */
#include "script/ScriptRegistry.h"

#include "script/LuaHeaders.h"

namespace {

constexpr int kFunctionBase = kScriptFunctionRefBase;
constexpr int kTableBase = kScriptTableRefBase;
// The largest function key is 2^29 + 2^29 - 1, one below kTableBase, so the two ranges cannot
// overlap.
constexpr int kMaxId = kScriptRefMaxId;
int g_nextId = 0;

int RefValue(lua_State* L, int index, int base, int type) {
    if (lua_type(L, index) != type || g_nextId >= kMaxId) return 0;
    const int id = ++g_nextId;
    lua_pushvalue(L, index);
    lua_rawseti(L, LUA_REGISTRYINDEX, base + id);
    return id;
}

void RemoveValue(lua_State* L, int id, int base) {
    // Covers the 0 a failed registration returns.
    if (id <= 0 || id > kMaxId) return;
    lua_pushnil(L);
    lua_rawseti(L, LUA_REGISTRYINDEX, base + id);
}

}  // namespace

void OpenScriptRegistry(lua_State*) {}

int ScriptRefFunction(lua_State* L, int index) { return RefValue(L, index, kFunctionBase, LUA_TFUNCTION); }
void ScriptRemoveFunctionById(lua_State* L, int id) { RemoveValue(L, id, kFunctionBase); }

int ScriptRefTable(lua_State* L, int index) { return RefValue(L, index, kTableBase, LUA_TTABLE); }
void ScriptRemoveTableById(lua_State* L, int id) { RemoveValue(L, id, kTableBase); }

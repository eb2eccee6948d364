#include "script/ScriptRegistry.h"

#include "script/LuaHeaders.h"

namespace {

const char kFunctionRefs = 0;
const char kTableRefs = 0;
int g_nextId = 0;

// Pushes the registry table under key, creating it on first use.
void PushRefTable(lua_State* L, const char* key) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int RefValue(lua_State* L, int index, const char* key, int type) {
    if (lua_type(L, index) != type) return 0;
    index = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    const int id = ++g_nextId;
    PushRefTable(L, key);
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
    return id;
}

bool PushValue(lua_State* L, int id, const char* key, int type) {
    PushRefTable(L, key);
    lua_rawgeti(L, -1, id);
    lua_remove(L, -2);
    if (lua_type(L, -1) == type) return true;
    lua_pop(L, 1);
    lua_pushnil(L);
    return false;
}

void RemoveValue(lua_State* L, int id, const char* key) {
    PushRefTable(L, key);
    lua_pushnil(L);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
}

}  // namespace

void OpenScriptRegistry(lua_State* L) {
    PushRefTable(L, &kFunctionRefs);
    PushRefTable(L, &kTableRefs);
    lua_pop(L, 2);
}

int ScriptRefFunction(lua_State* L, int index) { return RefValue(L, index, &kFunctionRefs, LUA_TFUNCTION); }
bool ScriptPushFunctionById(lua_State* L, int id) { return PushValue(L, id, &kFunctionRefs, LUA_TFUNCTION); }
void ScriptRemoveFunctionById(lua_State* L, int id) { RemoveValue(L, id, &kFunctionRefs); }

int ScriptRefTable(lua_State* L, int index) { return RefValue(L, index, &kTableRefs, LUA_TTABLE); }
bool ScriptPushTableById(lua_State* L, int id) { return PushValue(L, id, &kTableRefs, LUA_TTABLE); }
void ScriptRemoveTableById(lua_State* L, int id) { RemoveValue(L, id, &kTableRefs); }

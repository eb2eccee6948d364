/*
 * Puts the cjson opener in package.preload, so the library is opened only when a script requires
 * it.
 */
#include "script/LuaHeaders.h"
#include "script/bindings/Bindings.h"

extern "C" int luaopen_cjson(lua_State* L);

void OpenExtensionsBinding(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_cjson);
    lua_setfield(L, -2, "cjson");
    lua_pop(L, 2);
}

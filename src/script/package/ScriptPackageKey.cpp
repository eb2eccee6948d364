#include "script/package/ScriptPackageKey.h"

#include "script/LuaHeaders.h"
#include "script/package/PackageFormat.h"
#include "util/NumberConvert.h"

namespace {

// Replaces the table on top with its raw field name; false (and pops it) when
// the top is not a table.
bool RawField(lua_State* L, const char* name) {
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return true;
}

}  // namespace

uint32_t ReadScriptPackageKey(lua_State* L) {
    uint32_t key = package::kDefaultKey;
    if (!L) return key;
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (RawField(L, "ConfigTable") && RawField(L, "Keys") && RawField(L, "script_package") &&
        lua_type(L, -1) == LUA_TNUMBER)
        key = NumberToUInt32(lua_tonumber(L, -1));
    lua_settop(L, top);
    return key;
}

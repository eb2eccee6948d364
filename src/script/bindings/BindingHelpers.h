#pragma once
// Argument helpers shared by the binding modules. Script-facing functions never
// raise for bad arguments: they fall back to a default or return nothing.
#include <cstdio>
#include <initializer_list>

#include "script/LuaHeaders.h"
#include "script/ScriptLog.h"
#include "util/NumberConvert.h"

// Registers class name (deriving from base; "" for none) in the open module
// with its functions; objects of it are never collected by the binding.
inline void RegisterClass(lua_State* L, const char* name, const char* base,
                          std::initializer_list<luaL_Reg> functions) {
    tolua_cclass(L, name, name, base, nullptr);
    tolua_beginmodule(L, name);
    for (const luaL_Reg& entry : functions) tolua_function(L, entry.name, entry.func);
    tolua_endmodule(L);
}

// Adds functions to a class another module registered (inside the open module).
inline void ExtendClass(lua_State* L, const char* name, std::initializer_list<luaL_Reg> functions) {
    tolua_beginmodule(L, name);
    for (const luaL_Reg& entry : functions) tolua_function(L, entry.name, entry.func);
    tolua_endmodule(L);
}

// Opens a binding module that holds one class: declares its type and registers
// it in the global module (see RegisterClass).
inline void OpenSingleClassModule(lua_State* L, const char* name, const char* base,
                                  std::initializer_list<luaL_Reg> functions) {
    tolua_usertype(L, name);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, name, base, functions);
    tolua_endmodule(L);
}

// Class functions are called as Class.f(...) and as Class:f(...): the index of the first real argument.
inline int FirstArgument(lua_State* L) { return lua_istable(L, 1) ? 2 : 1; }

inline bool IsNumberArgument(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }

// The number at index, or fallback when it is absent or not a number.
inline double NumberArgument(lua_State* L, int index, double fallback) {
    return IsNumberArgument(L, index) ? lua_tonumber(L, index) : fallback;
}

// Whether the count arguments from index on are all numbers (points, sizes, boxes).
inline bool NumbersAt(lua_State* L, int index, int count) {
    for (int i = 0; i < count; ++i)
        if (!IsNumberArgument(L, index + i)) return false;
    return true;
}

inline float FloatAt(lua_State* L, int index, float fallback = 0) {
    return static_cast<float>(NumberArgument(L, index, fallback));
}

inline int IntArgument(lua_State* L, int index, int fallback) {
    return IsNumberArgument(L, index) ? NumberToInt32(lua_tonumber(L, index)) : fallback;
}

// The string at index (numbers are not taken), or null.
inline const char* StringArgument(lua_State* L, int index, size_t* length = nullptr) {
    if (lua_type(L, index) != LUA_TSTRING) return nullptr;
    return lua_tolstring(L, index, length);
}

// A refused call: one level-3 line naming the function ("Node:runAction") and
// why, and nil for the script.
inline int RefuseCall(lua_State* L, const char* function, const char* why) {
    char line[256];
    std::snprintf(line, sizeof line, "%s bad argument: %s", function, why);
    ScriptLogLine(3, line);
    lua_pushnil(L);
    return 1;
}

// The bit module: LuaJIT's own bit functions (copied as values, so the JIT
// still recognises them and compiles them inline) plus toint.
#include "script/LuaHeaders.h"
#include "script/bindings/Bindings.h"
#include "util/NumberConvert.h"

namespace {

const char* const kBuiltinNames[] = {"tobit", "bnot",    "band", "bor", "bxor",  "lshift",
                                     "rshift", "arshift", "rol",  "ror", "bswap", "tohex"};

// bit.toint(x): x truncated toward zero to a signed 32-bit integer (wrapping),
// 0 for NaN and for anything that is not a number.
int BitToInt(lua_State* L) {
    const double value = lua_type(L, 1) == LUA_TNUMBER ? lua_tonumber(L, 1) : 0;
    lua_pushnumber(L, NumberToInt32(value));
    return 1;
}

// The LuaBitOp self-test: number conversion must give the expected bits.
void SelfTest(lua_State* L, int builtin) {
    const double probe = 1437217655.0;
    lua_getfield(L, builtin, "tobit");
    lua_pushnumber(L, probe);
    lua_call(L, 1, 1);
    const int32_t viaBuiltin = NumberToInt32(lua_tonumber(L, -1));
    lua_pop(L, 1);
    const int32_t viaHelper = NumberToInt32(probe);
    if (viaBuiltin == 1437217655 && viaHelper == 1437217655) return;
    const bool swapped = viaBuiltin == 1127743488 || viaHelper == 1127743488;
    luaL_error(L, "bit library self-test failed (%s)",
               swapped ? "not compiled with SWAPPED_DOUBLE" : "compiled with incompatible luaconf.h");
}

}  // namespace

void OpenBitBinding(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    const int loaded = lua_gettop(L);
    lua_getfield(L, loaded, "bit");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getglobal(L, "bit");
    }
    if (!lua_istable(L, -1)) luaL_error(L, "bit library self-test failed (%s)", "compiled with incompatible luaconf.h");
    const int builtin = lua_gettop(L);
    SelfTest(L, builtin);

    lua_createtable(L, 0, 16);
    for (const char* name : kBuiltinNames) {
        lua_getfield(L, builtin, name);
        lua_setfield(L, -2, name);
    }
    lua_pushcfunction(L, BitToInt);
    lua_setfield(L, -2, "toint");
    lua_pushvalue(L, -1);
    lua_setfield(L, loaded, "bit");
    lua_setglobal(L, "bit");
    lua_settop(L, loaded - 1);
}

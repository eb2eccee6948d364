#include "anim/LuaAnim.h"

#include <cstring>

#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

ScriptHost* LiveHost() {
    ScriptHost* host = ScriptHost::Existing();
    return host && !host->IsClosed() ? host : nullptr;
}

// The handler protocol's saved height is one per host; a script call nested in
// ours may have moved it, so the height at entry is restored as well.
class StackGuard {
public:
    explicit StackGuard(ScriptHost* host) : host_(host), top_(lua_gettop(host->GetState())) { host_->SaveStackTop(); }
    ~StackGuard() {
        host_->RestoreStackTop();
        if (lua_gettop(host_->GetState()) > top_) lua_settop(host_->GetState(), top_);
    }

private:
    ScriptHost* host_;
    int top_;
};

void ReleaseHandler(int handler) {
    if (handler == 0) return;
    if (ScriptHost* host = LiveHost()) host->removeScriptHandler(handler);
}

// Upvalue 1: the script's getter. Calls it with the time and returns exactly
// four numbers, so missing or odd results read as 0 rather than as errors.
int FourNumbers(lua_State* L) {
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 4);
    for (int i = 1; i <= 4; ++i) {
        if (lua_type(L, i) == LUA_TNUMBER) continue;
        lua_pushnumber(L, 0);
        lua_replace(L, i);
    }
    return 4;
}

// A userdata holding its own copy of the value, laid out as tolua's handles are
// (the object pointer first, here pointing into the block itself): it lives as
// long as the script keeps it, with no heap block and nothing to collect.
struct ScriptOwnedValue {
    void* object;
    AnimValue value;
};

// The registry key of the metatable the copies carry.
char g_ownedValueMetatableKey;

// The copies' metatable: an "AnimValue" to tolua (its name in the registry, its
// methods and events, the class's own table above it for methods added later)
// but without the class's collector event. A copy owns nothing, yet an event
// would have the collector finalize every one of the values made each frame.
void PushOwnedValueMetatable(lua_State* L) {
    lua_pushlightuserdata(L, &g_ownedValueMetatableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    luaL_getmetatable(L, "AnimValue");
    const int type = lua_gettop(L);
    lua_newtable(L);
    const int copy = type + 1;
    if (lua_istable(L, type)) {
        lua_pushnil(L);
        while (lua_next(L, type) != 0) {
            const bool collector = lua_type(L, -2) == LUA_TSTRING && std::strcmp(lua_tostring(L, -2), "__gc") == 0;
            if (collector) {
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, copy);
        }
        lua_pushvalue(L, type);
        lua_setmetatable(L, copy);
        lua_pushliteral(L, "tolua_super");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, type);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1)) {
                lua_pushvalue(L, copy);
                lua_insert(L, -2);
                lua_rawset(L, -3);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pushvalue(L, copy);
    lua_pushliteral(L, "AnimValue");
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &g_ownedValueMetatableKey);
    lua_pushvalue(L, copy);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_remove(L, type);
}

// Pushes a script-owned copy of value, typed "AnimValue" like the values
// tolua pushes.
void PushScriptOwnedValue(lua_State* L, const AnimValue& value) {
    auto* box = static_cast<ScriptOwnedValue*>(lua_newuserdata(L, sizeof(ScriptOwnedValue)));
    box->value = value;
    box->object = &box->value;
    PushOwnedValueMetatable(L);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, -2);
}

}  // namespace

LuaAnimSetter::~LuaAnimSetter() {
    ReleaseHandler(handler_);
    ReleaseHandler(endHandler_);
}

int LuaAnimSetter::OnSetValue(const AnimValue& value) {
    ScriptHost* host = LiveHost();
    if (!host) return 1;
    lua_State* L = host->GetState();
    const int top = lua_gettop(L);
    if (!host->pushFunction(handler_)) {
        lua_settop(L, top);
        return 1;
    }
    PushScriptOwnedValue(L, value);
    const int result = host->CallWithPushedArguments("11windowTopSetterCreator", 1);
    lua_settop(L, top);
    return result != 0 ? 1 : 0;
}

void LuaAnimSetter::OnRegularEnd() {
    if (endHandler_ == 0) return;
    ScriptHost* host = LiveHost();
    if (!host) return;
    StackGuard guard(host);
    if (host->pushFunction(endHandler_)) host->CallFunctionInStackTop("OnAnimEndCallBack", "");
}

LuaAnimGetter::LuaAnimGetter(int handler, bool loop, double period) : handler_(handler), loop_(loop), period_(period) {
    ScriptHost* host = LiveHost();
    if (!host) return;
    lua_State* L = host->GetState();
    if (ScriptPushFunctionById(L, handler_)) {
        lua_pushcclosure(L, FourNumbers, 1);
        adapter_ = ScriptRefFunction(L, -1);
    }
    lua_pop(L, 1);
}

LuaAnimGetter::~LuaAnimGetter() {
    ReleaseHandler(adapter_);
    ReleaseHandler(handler_);
}

AnimValue LuaAnimGetter::GetValue(double t) {
    AnimValue value;
    ScriptHost* host = LiveHost();
    if (!host || broken_) return value;
    int result = 1;
    {
        StackGuard guard(host);
        if (host->pushFunction(adapter_)) {
            result = host->CallFunctionInStackTop("LuaAnimGetter", "d>dddd", t, &value.c0, &value.c1, &value.c2,
                                                  &value.c3);
        }
    }
    if (result != 0) {
        broken_ = true;
        return AnimValue{};
    }
    return value;
}

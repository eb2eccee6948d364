#include "anim/LuaAnim.h"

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

// Pushes a script-owned copy of value and returns it. It is entered in tolua's
// handle cache, so pushing the copy's address by type (the "u" letter) finds
// this userdata; the weak cache entry goes with it.
AnimValue* PushScriptOwnedValue(lua_State* L, const AnimValue& value) {
    auto* box = static_cast<ScriptOwnedValue*>(lua_newuserdata(L, sizeof(ScriptOwnedValue)));
    box->value = value;
    box->object = &box->value;
    luaL_getmetatable(L, "AnimValue");
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, box->object);
        lua_pushvalue(L, -4);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    if (lua_istable(L, -1)) lua_setmetatable(L, -2);
    else lua_pop(L, 1);
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, -2);
    return &box->value;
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
    StackGuard guard(host);
    if (!host->pushFunction(handler_)) return 1;
    AnimValue* copy = PushScriptOwnedValue(L, value);
    lua_pushvalue(L, -2);
    const ScriptUserValue argument{"AnimValue", copy};
    return host->CallFunctionInStackTop("11windowTopSetterCreator", "u", &argument) != 0 ? 1 : 0;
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

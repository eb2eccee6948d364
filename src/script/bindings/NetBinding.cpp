// The network module: class CCNetManager. sharedNetManager is called on the
// class, everything else on the instance (nm:Method(...)). A method on a handle
// whose manager was deleted does nothing and returns its failure value.
#include <string>

#include "net/CCNetManager.h"
#include "net/NetworkCallback.h"
#include "script/ScriptObjects.h"
#include "script/bindings/BindingHelpers.h"

namespace {

constexpr unsigned kDefaultTimeoutMs = 5000;

CCNetManager* Self(lua_State* L) {
    auto* self = ToScriptObjectAs<CCNetManager>(L, 1);
    return self != nullptr && self == CCNetManager::Existing() ? self : nullptr;
}

// A port number, or -1 when the argument is none.
int PortArgument(lua_State* L, int index) {
    if (!IsNumberArgument(L, index)) return -1;
    double value = lua_tonumber(L, index);
    return value >= 0 && value <= 65535 ? static_cast<int>(value) : -1;
}

unsigned TimeoutArgument(lua_State* L, int index) {
    if (!IsNumberArgument(L, index)) return kDefaultTimeoutMs;
    double value = lua_tonumber(L, index);
    return value <= 0 ? 0u : NumberToUInt32(value);
}

int w_sharedNetManager(lua_State* L) {
    PushScriptObject(L, CCNetManager::sharedNetManager());
    return 1;
}

int w_Start(lua_State* L) {
    if (CCNetManager* self = Self(L)) self->Start();
    return 0;
}

int w_DeleteMe(lua_State* L) {
    if (CCNetManager* self = Self(L)) self->DeleteMe();
    return 0;
}

int w_Update(lua_State* L) {
    if (CCNetManager* self = Self(L)) self->Update();
    return 0;
}

int w_Stop(lua_State* L) {
    if (CCNetManager* self = Self(L)) self->Stop();
    return 0;
}

// Listen(port, backlog, ip): the listener's id or 4294967295; ip may be omitted or nil.
int w_Listen(lua_State* L) {
    CCNetManager* self = Self(L);
    int port = PortArgument(L, 2);
    uint32_t id = kInvalidConnId;
    if (self != nullptr && port >= 0) id = self->Listen(static_cast<uint16_t>(port), IntArgument(L, 3, 8), StringArgument(L, 4));
    lua_pushnumber(L, id);
    return 1;
}

// Connect(ip or host, port, timeoutMs): a number is a host-order IPv4 address,
// a string a host name or dotted address (even when it holds only digits).
int w_Connect(lua_State* L) {
    CCNetManager* self = Self(L);
    int port = PortArgument(L, 3);
    uint32_t id = kInvalidConnId;
    if (self != nullptr && port >= 0) {
        unsigned timeout = TimeoutArgument(L, 4);
        if (lua_type(L, 2) == LUA_TSTRING)
            id = self->Connect(lua_tostring(L, 2), static_cast<uint16_t>(port), timeout);
        else if (IsNumberArgument(L, 2))
            id = self->Connect(NumberToUInt32(lua_tonumber(L, 2)), static_cast<uint16_t>(port), timeout);
    }
    lua_pushnumber(L, id);
    return 1;
}

// ConnectAsyn(ip or host, port, timeoutMs): the request's sequence number or -1.
int w_ConnectAsyn(lua_State* L) {
    CCNetManager* self = Self(L);
    int port = PortArgument(L, 3);
    int32_t seq = -1;
    if (self != nullptr && port >= 0) {
        unsigned timeout = TimeoutArgument(L, 4);
        if (lua_type(L, 2) == LUA_TSTRING)
            seq = self->ConnectAsyn(lua_tostring(L, 2), static_cast<uint16_t>(port), timeout);
        else if (IsNumberArgument(L, 2))
            seq = self->ConnectAsyn(NumberToUInt32(lua_tonumber(L, 2)), static_cast<uint16_t>(port), timeout);
    }
    lua_pushnumber(L, seq);
    return 1;
}

// Send(connId, data, len): the first len bytes of data (all of it when len is absent) as one payload.
int w_Send(lua_State* L) {
    CCNetManager* self = Self(L);
    size_t length = 0;
    const char* data = StringArgument(L, 3, &length);
    bool ok = false;
    if (self != nullptr && IsNumberArgument(L, 2) && data != nullptr) {
        int64_t count = IsNumberArgument(L, 4) ? NumberToInt64(lua_tonumber(L, 4)) : static_cast<int64_t>(length);
        if (count > static_cast<int64_t>(length)) count = static_cast<int64_t>(length);
        if (count >= 0 && count <= INT32_MAX)
            ok = self->Send(NumberToUInt32(lua_tonumber(L, 2)), data, static_cast<int32_t>(count));
    }
    lua_pushboolean(L, ok);
    return 1;
}

int w_Disconnect(lua_State* L) {
    CCNetManager* self = Self(L);
    if (self != nullptr && IsNumberArgument(L, 2)) self->Disconnect(NumberToUInt32(lua_tonumber(L, 2)));
    return 0;
}

// GetPeerName(connId): the dotted address, or nil.
int w_GetPeerName(lua_State* L) {
    CCNetManager* self = Self(L);
    std::string name;
    if (self != nullptr && IsNumberArgument(L, 2)) name = self->GetPeerName(NumberToUInt32(lua_tonumber(L, 2)));
    if (name.empty())
        lua_pushnil(L);
    else
        lua_pushlstring(L, name.data(), name.size());
    return 1;
}

}  // namespace

void OpenNetBinding(lua_State* L) {
    tolua_usertype(L, "CCNetManager");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CCNetManager", "CCNetManager", "Ref", nullptr);
    tolua_beginmodule(L, "CCNetManager");
    tolua_function(L, "sharedNetManager", w_sharedNetManager);
    tolua_function(L, "Start", w_Start);
    tolua_function(L, "DeleteMe", w_DeleteMe);
    tolua_function(L, "Update", w_Update);
    tolua_function(L, "Stop", w_Stop);
    tolua_function(L, "Listen", w_Listen);
    tolua_function(L, "Connect", w_Connect);
    tolua_function(L, "ConnectAsyn", w_ConnectAsyn);
    tolua_function(L, "Send", w_Send);
    tolua_function(L, "Disconnect", w_Disconnect);
    tolua_function(L, "GetPeerName", w_GetPeerName);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

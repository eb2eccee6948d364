#include "script/ScriptStop.h"

#include <atomic>
#include <mutex>

#include "script/LuaHeaders.h"

namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;  // guards everything below
lua_State* g_state = nullptr;
std::string g_message;
std::string g_location;

void StopHook(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    lua_Debug ar;
    std::string where = "?";
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar)) {
        where = std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
    }
    std::string message;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_location = where;
        message = g_message;
    }
    lua_pushfstring(L, "%s: %s", where.c_str(), message.c_str());
    // Nothing native with a destructor may be live across the raise.
    where.clear();
    where.shrink_to_fit();
    message.clear();
    message.shrink_to_fit();
    lua_error(L);
}

}  // namespace

void SetScriptStopEnabled(bool enabled) { g_enabled.store(enabled); }

bool IsScriptStopEnabled() { return g_enabled.load(); }

bool RequestScriptStop(const std::string& message) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_state) return false;
    g_message = message;
    // The hook is global to the state in LuaJIT, so it fires in whichever coroutine runs.
    lua_sethook(g_state, StopHook, LUA_MASKCOUNT, 1);
    return true;
}

void CancelScriptStop() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state && lua_gethook(g_state) == StopHook) lua_sethook(g_state, nullptr, 0, 0);
}

std::string ScriptStopLocation() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_location;
}

void AttachStoppableState(lua_State* L) {
    if (g_enabled.load()) luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = L;
}

void DetachStoppableState(lua_State* L) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state == L) g_state = nullptr;
}

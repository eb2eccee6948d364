/*
 * Runs and releases Lua end-of-play handlers by number, doing nothing for handler 0 or when the
 * script host is absent or closed.
 */
#include "particle/ParticleScriptCalls.h"

#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"

namespace {

ScriptHost* LiveHost() {
    ScriptHost* host = ScriptHost::Existing();
    return host && !host->IsClosed() ? host : nullptr;
}

}  // namespace

void CallParticlePlayEndHandler(int handler) {
    ScriptHost* host = LiveHost();
    if (!host || handler == 0) return;
    lua_State* L = host->GetState();
    const int top = lua_gettop(L);
    host->SaveStackTop();
    if (host->pushFunction(handler)) host->CallFunctionInStackTop("ParticalPlayEndListener", "");
    host->RestoreStackTop();
    // Drops anything still above the height noted on entry, so repeated calls cannot grow the Lua
    // stack.
    if (lua_gettop(L) > top) lua_settop(L, top);
}

void ReleaseParticleHandler(int handler) {
    if (handler == 0) return;
    if (ScriptHost* host = LiveHost()) host->removeScriptHandler(handler);
}

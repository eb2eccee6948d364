/*
 * Times Lua functions through the debug hooks. Start makes this profiler the one in g_running and
 * installs Hook, which sends calls to OnCall and returns to OnReturn; stack_ holds the open calls
 * and results_ the totals. SetState has to come before Start, and Results must be read before End,
 * which clears them.
 */
#include "script/LuaProfile.h"

#include <cstring>

#include "eng/Clock.h"
#include "script/LuaHeaders.h"

namespace {

// The profiler a hook reports to; one script state per process.
LuaProfile* g_running = nullptr;

double NowMs() { return static_cast<double>(eng::Clock::get().nowMicros()) / 1000.0; }

}  // namespace

void LuaProfile::Start() {
    if (!state_) return;
    results_.clear();
    stack_.clear();
    g_running = this;
    running_ = true;
    lua_sethook(state_, &LuaProfile::Hook, LUA_MASKCALL | LUA_MASKRET, 0);
}

void LuaProfile::End() {
    if (running_ && state_) lua_sethook(state_, nullptr, 0, 0);
    if (g_running == this) g_running = nullptr;
    running_ = false;
    results_.clear();
    stack_.clear();
}

void LuaProfile::Hook(lua_State* L, lua_Debug* ar) {
    if (!g_running) return;
    if (ar->event == LUA_HOOKCALL) g_running->OnCall(L, ar);
    else if (ar->event == LUA_HOOKRET) g_running->OnReturn(L, ar);
}

void LuaProfile::OnCall(lua_State* L, lua_Debug* ar) {
    if (!lua_getinfo(L, "S", ar) || std::strcmp(ar->what, "Lua") != 0) return;
    stack_.push_back(Frame{ar->source ? ar->source : "", ar->linedefined, NowMs()});
}

void LuaProfile::OnReturn(lua_State* L, lua_Debug* ar) {
    if (stack_.empty() || !lua_getinfo(L, "S", ar) || std::strcmp(ar->what, "Lua") != 0) return;
    const Frame& top = stack_.back();
    if (top.line != ar->linedefined || top.source != (ar->source ? ar->source : "")) return;
    Entry& entry = results_[top.source + std::to_string(top.line)];
    // Time spent in callees is included: 5 ms in a function, 3 of them in a Lua callee, adds 5
    // here and 3 to the callee.
    entry.milliseconds += NowMs() - top.startMs;
    entry.calls += 1;
    stack_.pop_back();
}

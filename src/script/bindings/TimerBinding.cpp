// TimerQuest for scripts (part of the system module): new / delete, or
// new_local / .call for a queue the collector frees. Handlers are script
// functions; a call with anything else adds nothing and returns 0.
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "script/timer/TimerQuest.h"

namespace {

// The same name registers the class, tags each pushed queue and is checked by Self, so all three
// must stay in step.
constexpr const char* kType = "TimerQuest";

// Gives null for a wrong type instead of raising, which lets the methods below ignore such a call.
TimerQuest* Self(lua_State* L) {
    tolua_Error error;
    if (!tolua_isusertype(L, 1, kType, 0, &error)) return nullptr;
    return static_cast<TimerQuest*>(tolua_tousertype(L, 1, nullptr));
}

// No collector is registered for this one, so the script has to call delete to end the queue.
int w_new(lua_State* L) {
    tolua_pushusertype(L, new TimerQuest(), kType);
    return 1;
}

int w_new_local(lua_State* L) {
    tolua_pushusertype(L, new TimerQuest(), kType);
    // Must follow the push: the top of the stack is the new userdata, and registering it makes its
    // collection run w_collect.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// Deferred while the queue is inside its own Update (a handler deleted it).
int w_collect(lua_State* L) {
    if (auto* queue = static_cast<TimerQuest*>(tolua_tousertype(L, 1, nullptr))) queue->Destroy();
    return 0;
}

int w_delete(lua_State* L) {
    TimerQuest* self = Self(L);
    if (!self) return 0;
    // The userdata is dealt with while the queue still exists, since Destroy may free it.
    ForgetToluaUserdata(L, 1);
    self->Destroy();
    return 0;
}

int w_Update(lua_State* L) {
    TimerQuest* self = Self(L);
    if (!self || !IsNumberArgument(L, 2)) return 0;
    // Has to be read before the stack is cleared, as index 2 is gone afterwards.
    const double now = lua_tonumber(L, 2);
    // Handlers run on a clean frame; everything needed was read above.
    lua_settop(L, 0);
    self->Update(now);
    return 0;
}

int w_Stop(lua_State* L) {
    if (TimerQuest* self = Self(L)) self->Stop();
    return 0;
}

// Add is a template argument, so each kind of quest becomes its own plain Lua function with the
// same checks.
template <uint32_t (*Add)(TimerQuest*, int, lua_State*)>
int AddQuest(lua_State* L) {
    TimerQuest* self = Self(L);
    // The number is tested before the function is referenced; otherwise a refused call would leave
    // a registry reference with no quest to own it.
    const int handler = self && IsNumberArgument(L, 3) ? ScriptRefFunction(L, 2) : 0;
    lua_pushnumber(L, handler ? Add(self, handler, L) : 0);
    return 1;
}

// Index 3 needs no check here or in the two below, because AddQuest has already made it.
uint32_t Delay(TimerQuest* queue, int handler, lua_State* L) {
    return queue->AddDelayQuest(handler, lua_tonumber(L, 3));
}

// Without a fourth argument -1 is passed on; RunTimes below passes 1 instead.
uint32_t Period(TimerQuest* queue, int handler, lua_State* L) {
    return queue->AddPeriodQuest(handler, lua_tonumber(L, 3), NumberArgument(L, 4, -1));
}

uint32_t RunTimes(TimerQuest* queue, int handler, lua_State* L) {
    return queue->AddRunTimesQuest(handler, lua_tonumber(L, 3), IntArgument(L, 4, 1));
}

// Takes the id that an Add call returned. A Lua number holds every 32-bit id exactly, so it
// survives the round trip.
int w_CancelQuest(lua_State* L) {
    TimerQuest* self = Self(L);
    if (self && IsNumberArgument(L, 2)) self->CancelQuest(NumberToUInt32(lua_tonumber(L, 2)));
    return 0;
}

}  // namespace

// Passing w_collect to tolua_cclass makes it the collector for queues from new_local, and ".call"
// lets TimerQuest() build one too. The two tolua_endmodule calls close the class first, then the
// global table.
void OpenTimerBinding(lua_State* L) {
    tolua_usertype(L, kType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, kType, kType, "", w_collect);
    tolua_beginmodule(L, kType);
    tolua_function(L, "new", w_new);
    tolua_function(L, "new_local", w_new_local);
    tolua_function(L, ".call", w_new_local);
    tolua_function(L, "delete", w_delete);
    tolua_function(L, "Update", w_Update);
    tolua_function(L, "Stop", w_Stop);
    tolua_function(L, "AddDelayQuest", AddQuest<Delay>);
    tolua_function(L, "AddPeriodQuest", AddQuest<Period>);
    tolua_function(L, "AddRunTimesQuest", AddQuest<RunTimes>);
    tolua_function(L, "CancelQuest", w_CancelQuest);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

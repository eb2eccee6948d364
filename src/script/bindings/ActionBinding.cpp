// The engine module's actions for scripts: tags and state of every action, and
// the global table Actions that makes the plain ones. Call handlers are kept in
// the handler registry and removed when their action goes.
#include <vector>

#include "eng/BasicActions.h"
#include "eng/NodeAction.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// --- every action ---

int w_NodeAction_setTag(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::NodeAction>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "NodeAction:setTag", "a number expected");
    self->setTag(IntArgument(L, 2, eng::NodeAction::kInvalidTag));
    return 0;
}

int w_NodeAction_getTag(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::NodeAction>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, self->getTag());
    return 1;
}

int w_NodeAction_isDone(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::NodeAction>(L, 1);
    if (!self) return 0;
    lua_pushboolean(L, self->isDone());
    return 1;
}

// --- Actions ---

// Pushes a made action (autoreleased: whoever runs it holds it).
int PushAction(lua_State* L, eng::NodeAction* action) {
    PushScriptObject(L, action);
    return 1;
}

// A duration: a number of 0 or more.
bool SecondsArgument(lua_State* L, int index, float* seconds) {
    if (!IsNumberArgument(L, index)) return false;
    const double value = lua_tonumber(L, index);
    if (!(value >= 0)) return false;
    *seconds = static_cast<float>(value);
    return true;
}

// Actions.moveBy(seconds, dx, dy)
int w_Actions_moveBy(lua_State* L) {
    const int first = FirstArgument(L);
    float seconds = 0;
    if (!SecondsArgument(L, first, &seconds) || !IsNumberArgument(L, first + 1) || !IsNumberArgument(L, first + 2))
        return RefuseCall(L, "Actions.moveBy", "seconds (0 or more), dx and dy expected");
    return PushAction(L, eng::MoveByAction::create(seconds, static_cast<float>(lua_tonumber(L, first + 1)),
                                                   static_cast<float>(lua_tonumber(L, first + 2))));
}

// Actions.delay(seconds)
int w_Actions_delay(lua_State* L) {
    float seconds = 0;
    if (!SecondsArgument(L, FirstArgument(L), &seconds)) return RefuseCall(L, "Actions.delay", "seconds (0 or more) expected");
    return PushAction(L, eng::DelayAction::create(seconds));
}

// Actions.sequence(a1, a2, ...): actions that are not running, each once.
int w_Actions_sequence(lua_State* L) {
    std::vector<eng::NodeAction*> parts;
    for (int i = FirstArgument(L), top = lua_gettop(L); i <= top; ++i) {
        auto* part = ToScriptObjectAs<eng::NodeAction>(L, i);
        if (!part) return RefuseCall(L, "Actions.sequence", "every argument must be an action");
        parts.push_back(part);
    }
    if (parts.empty()) return RefuseCall(L, "Actions.sequence", "no actions");
    eng::SequenceAction* sequence = eng::SequenceAction::create(parts);
    if (!sequence) return RefuseCall(L, "Actions.sequence", "a part is running already or given twice");
    return PushAction(L, sequence);
}

// Actions.call(f): f(target) at the action's first step.
int w_Actions_call(lua_State* L) {
    const int first = FirstArgument(L);
    if (!lua_isfunction(L, first)) return RefuseCall(L, "Actions.call", "a function expected");
    return PushAction(L, eng::CallAction::createWithScriptHandler(ScriptRefFunction(L, first)));
}

}  // namespace

void OpenEngineActions(lua_State* L) {
    for (const char* type : {"NodeAction", "TimedAction", "MoveByAction", "DelayAction", "SequenceAction", "CallAction"})
        tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, "NodeAction", "Ref",
                  {{"setTag", w_NodeAction_setTag}, {"getTag", w_NodeAction_getTag}, {"isDone", w_NodeAction_isDone}});
    RegisterClass(L, "TimedAction", "NodeAction", {});
    for (const char* type : {"MoveByAction", "DelayAction", "SequenceAction", "CallAction"})
        RegisterClass(L, type, "TimedAction", {});
    tolua_endmodule(L);

    lua_newtable(L);
    const luaL_Reg makers[] = {{"moveBy", w_Actions_moveBy},
                               {"delay", w_Actions_delay},
                               {"sequence", w_Actions_sequence},
                               {"call", w_Actions_call}};
    for (const luaL_Reg& maker : makers) {
        lua_pushcfunction(L, maker.func);
        lua_setfield(L, -2, maker.name);
    }
    lua_setglobal(L, "Actions");
}

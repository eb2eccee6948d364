// The effect actions for scripts: CCActionStroke, CCActionShadow,
// CCActionHighlight, CCActionTrail, CCAttackEffectAction and CCActionBlackWhite,
// and the node queries scripts inspect effects with (children, z-order,
// rotation, a sprite's opacity, a batch node's quad count).
#include <cmath>

#include "anim/CCActionBlackWhite.h"
#include "anim/CCActionHighlight.h"
#include "anim/CCActionStroke.h"
#include "anim/CCActionTrail.h"
#include "anim/CCAttackEffectAction.h"
#include "anim/IEffectLabelTarget.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// Common end of the create calls and of copyWithZone. It always reports one result, the value
// PushScriptObject leaves on the stack.
int PushMadeAction(lua_State* L, eng::NodeAction* action) {
    PushScriptObject(L, action);
    return 1;
}

// A refusal where the call answers true or false: false and the line.
int RefuseBoolean(lua_State* L, const char* function, const char* why) {
    // Used for its log line; the value it leaves behind is replaced below.
    RefuseCall(L, function, why);
    // Takes away the nil of the refusal, so that false is the only result left and the stack does
    // not grow by an extra value.
    lua_pop(L, 1);
    lua_pushboolean(L, 0);
    return 1;
}

// Accepts a sprite or any node that also implements the label interface. dynamic_cast of a null
// pointer gives null, so a missing or wrong script object answers false and callers need no null
// test.
bool IsDecoratable(eng::Node* node) {
    return dynamic_cast<eng::Sprite*>(node) || dynamic_cast<IEffectLabelTarget*>(node);
}

// Limits before narrowing: 300 gives 255, -1 gives 0, and 128 stays as it is. A bare cast would
// turn 300 into 44.
uint8_t ByteAt(lua_State* L, int index) {
    const int value = IntArgument(L, index, 255);
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Checks the arguments first to first + 3. Called with 2, it covers indices 2 to 5, which are r,
// g, b and a after the receiver.
bool FourNumbers(lua_State* L, int first) {
    for (int i = 0; i < 4; ++i) {
        if (!IsNumberArgument(L, first + i)) return false;
    }
    return true;
}

// Class:create(node) for the effects that decorate a sprite or a label.
template <class Effect>
int CreateOnDecoratable(lua_State* L, const char* function) {
    // A value that is not a node becomes null here and is refused by the check on the next line,
    // together with nodes of the wrong kind.
    auto* node = ToScriptObjectAs<eng::Node>(L, FirstArgument(L));
    if (!IsDecoratable(node)) return RefuseCall(L, function, "a sprite or a label expected");
    return PushMadeAction(L, Effect::create(node));
}

// These three supply the effect class and its log name, since Lua can only register a function
// that takes nothing but the state.
int w_Stroke_create(lua_State* L) { return CreateOnDecoratable<CCActionStroke>(L, "CCActionStroke:create"); }
int w_Shadow_create(lua_State* L) { return CreateOnDecoratable<CCActionShadow>(L, "CCActionShadow:create"); }
int w_Highlight_create(lua_State* L) { return CreateOnDecoratable<CCActionHighlight>(L, "CCActionHighlight:create"); }

// --- every effect ---

// a:stop(): a running action is stopped on its target, so it is not stepped again.
int w_Effect_stop(lua_State* L) {
    // A wrong receiver ends quietly in this file: no result and no line. Log lines are kept for
    // bad arguments to a real action.
    auto* self = ToScriptObjectAs<eng::NodeAction>(L, 1);
    if (!self) return 0;
    // Without a target there is nothing to stop, so an action that was never started is refused
    // with a line.
    eng::Node* target = self->getTarget();
    if (!target) return RefuseCall(L, "NodeAction:stop", "the action is not running");
    if (self->isRunning()) {
        // Goes through the node, which holds the running action. Calling only self->stop() would
        // leave it in the node's list to be stepped again. self is not used after this call.
        target->stopAction(self);
    } else {
        // The action still has a target but no longer runs, so its own stop is called directly.
        self->stop();
    }
    return 0;
}

// Registered for the stroke and inherited by the shadow; the other effects here do not offer it.
// The copy is handed to the script as a new object.
int w_Effect_copyWithZone(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::NodeAction>(L, 1);
    return self ? PushMadeAction(L, self->copyWithZone()) : 0;
}

// a:startWithTarget(node): starts it on node outside the frame's action pass.
int w_Stroke_startWithTarget(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionStroke>(L, 1);
    if (!self) return 0;
    auto* node = ToScriptObjectAs<eng::Node>(L, 2);
    // The node has to meet the same condition as in create, since a start can name a different
    // node from the one the action was made with.
    if (!IsDecoratable(node)) return RefuseCall(L, "CCActionStroke:startWithTarget", "a sprite or a label expected");
    // An action serves one target at a time. Starting it again while it runs would switch targets
    // under the effect that is still active, so the script must stop it first.
    if (self->isRunning()) return RefuseCall(L, "CCActionStroke:startWithTarget", "the action is running");
    self->startWithTarget(node);
    return 0;
}

// --- CCActionStroke, CCActionShadow ---

int w_Stroke_setStrokeWidth(lua_State* L) {
    // Answers a boolean in both outcomes for a real stroke: false after a refusal, otherwise
    // whatever the action itself reports.
    auto* self = ToScriptObjectAs<CCActionStroke>(L, 1);
    if (!self) return 0;
    // A Lua number can be NaN or infinite, for example from 0/0, and such a width is refused
    // before it reaches the action.
    if (!IsNumberArgument(L, 2) || !std::isfinite(lua_tonumber(L, 2)))
        return RefuseBoolean(L, "CCActionStroke:setStrokeWidth", "a width expected");
    lua_pushboolean(L, self->setStrokeWidth(static_cast<float>(lua_tonumber(L, 2))));
    return 1;
}

// All four components are needed: leaving out alpha is refused and does not mean opaque, even
// though ByteAt falls back to 255.
int w_Stroke_setStrokeColor(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionStroke>(L, 1);
    if (!self) return 0;
    if (!FourNumbers(L, 2)) return RefuseCall(L, "CCActionStroke:setStrokeColor", "r, g, b, a (0-255) expected");
    self->setStrokeColor(ByteAt(L, 2), ByteAt(L, 3), ByteAt(L, 4), ByteAt(L, 5));
    return 0;
}

// The z-order must be given; the -10 is merely IntArgument's fallback, not a default that a script
// can rely on.
int w_Stroke_setStrokeZOrder(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionStroke>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "CCActionStroke:setStrokeZOrder", "a z-order expected");
    self->setStrokeZOrder(IntArgument(L, 2, -10));
    return 0;
}

// --- CCActionHighlight ---

int w_Highlight_step(lua_State* L) {
    // Lets a script advance the effect by a chosen time, apart from the stepping done by the
    // frame.
    auto* self = ToScriptObjectAs<CCActionHighlight>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "CCActionHighlight:step", "seconds expected");
    // A step works on the target, so an action that has none is refused here.
    if (!self->getTarget()) return RefuseCall(L, "CCActionHighlight:step", "the action is not running");
    self->step(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

int w_Highlight_setHighlightZOrder(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionHighlight>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "CCActionHighlight:setHighlightZOrder", "a z-order expected");
    self->setHighlightZOrder(IntArgument(L, 2, 100));
    return 0;
}

// Same rule as for the stroke colour: four numbers, each limited to 0 to 255.
int w_Highlight_setHighlightColor(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionHighlight>(L, 1);
    if (!self) return 0;
    if (!FourNumbers(L, 2))
        return RefuseCall(L, "CCActionHighlight:setHighlightColor", "r, g, b, a (0-255) expected");
    self->setHighlightColor(ByteAt(L, 2), ByteAt(L, 3), ByteAt(L, 4), ByteAt(L, 5));
    return 0;
}

// --- CCActionTrail ---

int w_Trail_create(lua_State* L) {
    // Asks for a sprite specifically, so a label, which the stroke, shadow and highlight accept,
    // is refused here.
    auto* sprite = ToScriptObjectAs<eng::Sprite>(L, FirstArgument(L));
    if (!sprite) return RefuseCall(L, "CCActionTrail:create", "a sprite expected");
    return PushMadeAction(L, CCActionTrail::create(sprite));
}

// A finite number at index into *value; false otherwise.
bool FiniteArgument(lua_State* L, int index, float* value) {
    // The number check comes first, so isfinite sees a real number. On failure *value is not
    // written and keeps what the caller put there.
    if (!IsNumberArgument(L, index) || !std::isfinite(lua_tonumber(L, index))) return false;
    *value = static_cast<float>(lua_tonumber(L, index));
    return true;
}

// Components are fractions and not bytes, so full red is 1, 0, 0. They are all read before the
// action is touched, so one bad value leaves the whole colour unchanged.
int w_Trail_SetColor(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionTrail>(L, 1);
    if (!self) return 0;
    float r = 0, g = 0, b = 0;
    if (!FiniteArgument(L, 2, &r) || !FiniteArgument(L, 3, &g) || !FiniteArgument(L, 4, &b))
        return RefuseCall(L, "CCActionTrail:SetColor", "r, g, b (0-1) expected");
    self->SetColor(r, g, b);
    return 0;
}

int w_Trail_SetAlpha(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionTrail>(L, 1);
    if (!self) return 0;
    float alpha = 0;
    if (!FiniteArgument(L, 2, &alpha)) return RefuseCall(L, "CCActionTrail:SetAlpha", "an alpha (0-1) expected");
    self->SetAlpha(alpha);
    return 0;
}

// Reads the count before checking it; the fallback of -1 lies outside the valid range, so it
// cannot pass for a real count.
int w_Trail_SetTrailNumber(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionTrail>(L, 1);
    if (!self) return 0;
    // A ring of more than 1000 ghosts is no trail anyone draws.
    const int n = IntArgument(L, 2, -1);
    // Both ends are allowed: 0 and 1000 pass, 1001 and -1 are refused.
    if (!IsNumberArgument(L, 2) || n < 0 || n > 1000)
        return RefuseCall(L, "CCActionTrail:SetTrailNumber", "a ghost count of 0 to 1000 expected");
    self->SetTrailNumber(n);
    return 0;
}

int w_Trail_SetTrailInterval(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionTrail>(L, 1);
    if (!self) return 0;
    float seconds = 0;
    // NaN and infinity are refused here.
    if (!FiniteArgument(L, 2, &seconds)) return RefuseCall(L, "CCActionTrail:SetTrailInterval", "seconds expected");
    self->SetTrailInterval(seconds);
    return 0;
}

int w_Trail_SetTrailZOrder(lua_State* L) {
    auto* self = ToScriptObjectAs<CCActionTrail>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "CCActionTrail:SetTrailZOrder", "a z-order expected");
    self->SetTrailZOrder(IntArgument(L, 2, -10));
    return 0;
}

// Takes no argument and gives no result; a wrong receiver is ignored without a line.
int w_Trail_NotifyEndTrail(lua_State* L) {
    if (auto* self = ToScriptObjectAs<CCActionTrail>(L, 1)) self->NotifyEndTrail();
    return 0;
}

// --- CCAttackEffectAction ---

int w_Attack_create(lua_State* L) {
    float seconds = 0;
    // The order matters: seconds is filled in by FiniteArgument before the comparison reads it. A
    // duration of 0 is accepted.
    if (!FiniteArgument(L, FirstArgument(L), &seconds) || seconds < 0)
        return RefuseCall(L, "CCAttackEffectAction:create", "a duration of 0 or more expected");
    return PushMadeAction(L, CCAttackEffectAction::create(seconds));
}

// Adds one frame per call, so a script builds the sequence by calling it repeatedly in the order
// wanted.
int w_Attack_addFrameValue(lua_State* L) {
    auto* self = ToScriptObjectAs<CCAttackEffectAction>(L, 1);
    if (!self) return 0;
    // Indices 2 to 6 are the five values after the receiver. All are checked before anything is
    // added, so a refused call adds no partial frame.
    for (int i = 2; i <= 6; ++i) {
        if (!IsNumberArgument(L, i))
            return RefuseCall(L, "CCAttackEffectAction:addFrameValue", "a, x, y, scale, opacity expected");
    }
    self->addFrameValue(IntArgument(L, 2, 0), IntArgument(L, 3, 0), IntArgument(L, 4, 0), IntArgument(L, 5, 100),
                        IntArgument(L, 6, 100));
    return 0;
}

// --- CCActionBlackWhite ---

int w_BlackWhite_create(lua_State* L) {
    // Takes no node, unlike the stroke and trail; whatever a script passes is ignored.
    return PushMadeAction(L, CCActionBlackWhite::create());
}

// --- node queries ---

// n:getChildren(): an array in drawing order (z, then arrival).
int w_Node_getChildren(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    const std::vector<eng::Node*>& children = self->getChildren();
    // Reserves the array part up front. A node without children gives an empty table and not nil,
    // so a script can loop over the result without a check.
    lua_createtable(L, static_cast<int>(children.size()), 0);
    for (size_t i = 0; i < children.size(); ++i) {
        PushScriptObject(L, children[i]);
        // Lua arrays start at 1, so child 0 goes to index 1. The call stores the value on top in
        // the table just below it and pops it, which leaves the table on top for the next round.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    // The table is a snapshot: children added or removed later do not change it.
    return 1;
}

int w_Node_getZOrder(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, self->getZOrder());
    return 1;
}

int w_Node_getRotation(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    lua_pushnumber(L, self->getRotation());
    return 1;
}

// Sprites only: any other node gives no value, so a script reads nil.
int w_Sprite_getOpacity(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Sprite>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, self->getOpacity());
    return 1;
}

int w_SpriteBatchNode_getQuadCount(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::SpriteBatchNode>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, self->getQuadCount());
    return 1;
}

}  // namespace

// Declares just the six effect classes. Node, Sprite and SpriteBatchNode, and the bases NodeAction
// and TimedAction, are used here by name without being declared.
void OpenEffectBinding(lua_State* L) {
    for (const char* type : {"CCActionStroke", "CCActionShadow", "CCActionHighlight", "CCActionTrail",
                             "CCAttackEffectAction", "CCActionBlackWhite"})
        tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // ExtendClass adds methods to a class that exists already, whereas RegisterClass sets up a
    // class with its base.
    ExtendClass(L, "Node",
                {{"getChildren", w_Node_getChildren},
                 {"getZOrder", w_Node_getZOrder},
                 {"getRotation", w_Node_getRotation}});
    ExtendClass(L, "Sprite", {{"getOpacity", w_Sprite_getOpacity}});
    ExtendClass(L, "SpriteBatchNode", {{"getQuadCount", w_SpriteBatchNode_getQuadCount}});
    // Comes before the shadow, which has it as base and takes over its setters, stop,
    // startWithTarget and copyWithZone.
    RegisterClass(L, "CCActionStroke", "NodeAction",
                  {{"create", w_Stroke_create},
                   {"startWithTarget", w_Stroke_startWithTarget},
                   {"copyWithZone", w_Effect_copyWithZone},
                   {"stop", w_Effect_stop},
                   {"setStrokeWidth", w_Stroke_setStrokeWidth},
                   {"setStrokeColor", w_Stroke_setStrokeColor},
                   {"setStrokeZOrder", w_Stroke_setStrokeZOrder}});
    // Its own create: the inherited one would make a stroke.
    RegisterClass(L, "CCActionShadow", "CCActionStroke", {{"create", w_Shadow_create}});
    // stop is listed again for each effect that does not derive from the stroke, as it would
    // otherwise not be taken from this file.
    RegisterClass(L, "CCActionHighlight", "NodeAction",
                  {{"create", w_Highlight_create},
                   {"stop", w_Effect_stop},
                   {"step", w_Highlight_step},
                   {"setHighlightZOrder", w_Highlight_setHighlightZOrder},
                   {"setHighlightColor", w_Highlight_setHighlightColor}});
    RegisterClass(L, "CCActionTrail", "NodeAction",
                  {{"create", w_Trail_create},
                   {"stop", w_Effect_stop},
                   {"SetColor", w_Trail_SetColor},
                   {"SetAlpha", w_Trail_SetAlpha},
                   {"SetTrailNumber", w_Trail_SetTrailNumber},
                   {"SetTrailInterval", w_Trail_SetTrailInterval},
                   {"SetTrailZOrder", w_Trail_SetTrailZOrder},
                   {"NotifyEndTrail", w_Trail_NotifyEndTrail}});
    // Built on TimedAction and not directly on NodeAction, in line with the duration that its
    // create requires.
    RegisterClass(L, "CCAttackEffectAction", "TimedAction",
                  {{"create", w_Attack_create}, {"stop", w_Effect_stop}, {"addFrameValue", w_Attack_addFrameValue}});
    RegisterClass(L, "CCActionBlackWhite", "NodeAction", {{"create", w_BlackWhite_create}, {"stop", w_Effect_stop}});
    // Closes the module opened above and takes its table off the stack, so the function leaves the
    // stack balanced.
    tolua_endmodule(L);
}

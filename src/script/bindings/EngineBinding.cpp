// The engine classes scripts build scenes with. Objects cross as handles
// (ScriptObjects.h): a method on a dead object does nothing and returns nothing.
#include <algorithm>

#include "app/AppControl.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/NodeAction.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// --- Ref ---

int w_Ref_retain(lua_State* L) {
    // This changes the engine's own reference count, so a script that retains an object has to
    // release it once as well, or the object stays alive.
    if (eng::Ref* self = ToScriptObject(L, 1)) self->retain();
    return 0;
}

int w_Ref_release(lua_State* L) {
    if (eng::Ref* self = ToScriptObject(L, 1)) self->release();
    return 0;
}

// --- Node ---

int w_Node_create(lua_State* L) {
    // The arguments are not looked at, so Node.create() and Node:create() work alike.
    PushScriptObject(L, eng::Node::create());
    return 1;
}

int w_Node_addChild(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    auto* child = ToScriptObjectAs<eng::Node>(L, 2);
    // A node cannot become its own child; that call is dropped like one with a dead or wrong
    // handle.
    if (!self || !child || child == self) return 0;
    // The two trailing integers are optional and default to 0 and -1.
    self->addChild(child, IntArgument(L, 3, 0), IntArgument(L, 4, -1));
    return 0;
}

int w_Node_removeFromParent(lua_State* L) {
    if (auto* self = ToScriptObjectAs<eng::Node>(L, 1)) self->removeFromParent();
    return 0;
}

int w_Node_setPosition(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    // Both coordinates must be numbers; with only one of them the position stays as it was instead
    // of changing halfway.
    if (!self || !IsNumberArgument(L, 2) || !IsNumberArgument(L, 3)) return 0;
    self->setPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

int w_Node_getPosition(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    const eng::Vec2 position = self->getPosition();
    // Returns two separate numbers, not a table, for use as local x, y = node:getPosition(). The
    // returned count must match the pushes.
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

// Two numbers at index and index + 1 into x and y; false otherwise.
bool PairArguments(lua_State* L, int index, float* x, float* y) {
    if (!IsNumberArgument(L, index) || !IsNumberArgument(L, index + 1)) return false;
    *x = static_cast<float>(lua_tonumber(L, index));
    *y = static_cast<float>(lua_tonumber(L, index + 1));
    return true;
}

int PushPair(lua_State* L, float x, float y) {
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

// setContentSize(w, h): both numbers, neither negative.
int w_Node_setContentSize(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    float w = 0, h = 0;
    if (!PairArguments(L, 2, &w, &h) || !(w >= 0) || !(h >= 0))
        return RefuseCall(L, "Node:setContentSize", "two sizes of 0 or more expected");
    self->setContentSize(w, h);
    return 0;
}

int w_Node_getContentSize(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    const eng::Size size = self->getContentSize();
    return PushPair(L, size.width, size.height);
}

int w_Node_setAnchorPoint(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    float x = 0, y = 0;
    if (!PairArguments(L, 2, &x, &y)) return RefuseCall(L, "Node:setAnchorPoint", "two numbers expected");
    self->setAnchorPoint(x, y);
    return 0;
}

int w_Node_getAnchorPoint(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    const eng::Vec2 anchor = self->getAnchorPoint();
    return PushPair(L, anchor.x, anchor.y);
}

int w_Node_getParent(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    PushScriptObject(L, self->getParent());
    return 1;
}

// setScale(sx[, sy]): sy defaults to sx.
int w_Node_setScale(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2) || (!lua_isnoneornil(L, 3) && !IsNumberArgument(L, 3)))
        return RefuseCall(L, "Node:setScale", "one or two numbers expected");
    const float x = static_cast<float>(lua_tonumber(L, 2));
    self->setScale(x, static_cast<float>(NumberArgument(L, 3, x)));
    return 0;
}

int w_Node_getScale(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    return PushPair(L, self->getScaleX(), self->getScaleY());
}

// setRotation(degrees): clockwise on screen.
int w_Node_setRotation(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "Node:setRotation", "a number of degrees expected");
    self->setRotation(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

// --- Node: actions ---

// runAction(a) -> a; a running action is refused.
int w_Node_runAction(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    auto* action = ToScriptObjectAs<eng::NodeAction>(L, 2);
    if (!action) return RefuseCall(L, "Node:runAction", "an action expected");
    if (action->isRunning()) return RefuseCall(L, "Node:runAction", "the action is running already");
    self->runAction(action);
    PushScriptObject(L, action);
    return 1;
}

int w_Node_stopAction(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    auto* action = ToScriptObjectAs<eng::NodeAction>(L, 2);
    if (!action) return RefuseCall(L, "Node:stopAction", "an action expected");
    self->stopAction(action);
    return 0;
}

int w_Node_stopAllActions(lua_State* L) {
    if (auto* self = ToScriptObjectAs<eng::Node>(L, 1)) self->stopAllActions();
    return 0;
}

int w_Node_getActionByTag(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "Node:getActionByTag", "a tag expected");
    PushScriptObject(L, self->getActionByTag(IntArgument(L, 2, eng::NodeAction::kInvalidTag)));
    return 1;
}

int w_Node_stopActionByTag(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "Node:stopActionByTag", "a tag expected");
    self->stopActionByTag(IntArgument(L, 2, eng::NodeAction::kInvalidTag));
    return 0;
}

int w_Node_getRunningActionCount(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, static_cast<lua_Integer>(self->getRunningActionCount()));
    return 1;
}

int w_Node_setVisible(lua_State* L) {
    // Lua truth applies: a missing argument or nil hides the node, while the number 0 counts as
    // true and shows it.
    if (auto* self = ToScriptObjectAs<eng::Node>(L, 1)) self->setVisible(lua_toboolean(L, 2) != 0);
    return 0;
}

int w_Node_isVisible(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    lua_pushboolean(L, self->isVisible());
    return 1;
}

// convertToWorldSpace(x, y) / convertToNodeSpace(x, y): a point through the
// node's transforms up to the scene, or back; two numbers.
int ConvertPoint(lua_State* L, const char* function, bool toWorld) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2) || !IsNumberArgument(L, 3)) return RefuseCall(L, function, "two numbers expected");
    const eng::Vec2 p{static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3))};
    const eng::Vec2 q = toWorld ? self->convertToWorldSpace(p) : self->convertToNodeSpace(p);
    return PushPair(L, q.x, q.y);
}

int w_Node_convertToWorldSpace(lua_State* L) { return ConvertPoint(L, "Node:convertToWorldSpace", true); }
int w_Node_convertToNodeSpace(lua_State* L) { return ConvertPoint(L, "Node:convertToNodeSpace", false); }

// --- Scene, Layer, ColorLayer ---

int w_Scene_create(lua_State* L) {
    PushScriptObject(L, eng::Scene::create());
    return 1;
}

int w_Layer_create(lua_State* L) {
    PushScriptObject(L, eng::Layer::create());
    return 1;
}

// The clamp comes before the narrowing cast, so 300 gives 255 and -5 gives 0; the cast alone would
// turn 300 into 44.
unsigned char ColorComponent(lua_State* L, int index, int fallback) {
    return static_cast<unsigned char>(std::clamp(IntArgument(L, index, fallback), 0, 255));
}

// ColorLayer.create(r, g, b, a[, w, h]): components 0-255 (clamped; a defaults
// to 255). Without a size (or with a negative one) the layer fills the design area.
int w_ColorLayer_create(lua_State* L) {
    const int first = FirstArgument(L);
    eng::Color4B color;
    color.r = ColorComponent(L, first, 0);
    color.g = ColorComponent(L, first + 1, 0);
    color.b = ColorComponent(L, first + 2, 0);
    color.a = ColorComponent(L, first + 3, 255);
    const double w = NumberArgument(L, first + 4, -1), h = NumberArgument(L, first + 5, -1);
    const bool sized = w >= 0 && h >= 0;
    PushScriptObject(L, sized ? eng::ColorLayer::create(color, static_cast<float>(w), static_cast<float>(h))
                              : eng::ColorLayer::create(color));
    return 1;
}

// --- FrameDriver ---

// The driver behind a handle, if it is still the live one.
eng::FrameDriver* Driver(lua_State* L) {
    // The driver crosses as a plain tolua pointer, not through PushScriptObject, so its type and
    // liveness are checked here. The pointer is only compared with the existing driver, which
    // makes an outdated handle give null without being followed.
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "FrameDriver", 0, &error)) return nullptr;
    auto* driver = static_cast<eng::FrameDriver*>(tolua_tousertype(L, 1, nullptr));
    return driver && driver == eng::FrameDriver::existing() ? driver : nullptr;
}

int w_FrameDriver_shared(lua_State* L) {
    // RegisterClass sets no collector, so a script dropping this handle does not free the driver.
    tolua_pushusertype(L, eng::FrameDriver::shared(), "FrameDriver");
    return 1;
}

int w_FrameDriver_runningScene(lua_State* L) {
    eng::FrameDriver* driver = Driver(L);
    if (!driver) return 0;
    PushScriptObject(L, driver->getRunningScene());
    return 1;
}

int w_FrameDriver_replaceScene(lua_State* L) {
    eng::FrameDriver* driver = Driver(L);
    auto* scene = ToScriptObjectAs<eng::Scene>(L, 2);
    // Both the live driver and a scene are required; if either is null the call does nothing and
    // the script gets no result to tell it so.
    if (driver && scene) driver->replaceScene(scene);
    return 0;
}

int w_FrameDriver_pushScene(lua_State* L) {
    eng::FrameDriver* driver = Driver(L);
    auto* scene = ToScriptObjectAs<eng::Scene>(L, 2);
    if (driver && scene) driver->pushScene(scene);
    return 0;
}

int w_FrameDriver_popScene(lua_State* L) {
    eng::FrameDriver* driver = Driver(L);
    if (!driver) return 0;
    // Popping the last scene ends the game: through ExitGame, so Stop runs first.
    if (driver->sceneCount() <= 1 && AppControl::Get()) {
        AppControl::Get()->ExitGame();
        return 0;
    }
    driver->popScene();
    return 0;
}

// The number of frames drawn so far (the host's capture frames count the same way).
int w_FrameDriver_getTotalFrames(lua_State* L) {
    eng::FrameDriver* driver = Driver(L);
    if (!driver) return 0;
    lua_pushinteger(L, driver->getTotalFrames());
    return 1;
}

// Width and height of the design size.
int w_FrameDriver_winSize(lua_State* L) {
    eng::FrameDriver* driver = Driver(L);
    if (!driver) return 0;
    // Returned as two numbers, like getPosition; with an outdated driver handle the script
    // receives no values.
    const eng::Size size = driver->getWinSize();
    lua_pushnumber(L, size.width);
    lua_pushnumber(L, size.height);
    return 2;
}

}  // namespace

void OpenEngineBinding(lua_State* L) {
    // Base types first, so later modules can name any of them as a base.
    for (const char* type : {"Ref", "Node", "Scene", "Layer", "ColorLayer", "FrameDriver"}) tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, "Ref", "", {{"retain", w_Ref_retain}, {"release", w_Ref_release}});
    RegisterClass(L, "Node", "Ref",
          {{"create", w_Node_create},
           {"addChild", w_Node_addChild},
           {"removeFromParent", w_Node_removeFromParent},
           {"setPosition", w_Node_setPosition},
           {"getPosition", w_Node_getPosition},
           {"setContentSize", w_Node_setContentSize},
           {"getContentSize", w_Node_getContentSize},
           {"setAnchorPoint", w_Node_setAnchorPoint},
           {"getAnchorPoint", w_Node_getAnchorPoint},
           {"getParent", w_Node_getParent},
           {"setScale", w_Node_setScale},
           {"getScale", w_Node_getScale},
           {"setRotation", w_Node_setRotation},
           {"setVisible", w_Node_setVisible},
           {"isVisible", w_Node_isVisible},
           {"convertToWorldSpace", w_Node_convertToWorldSpace},
           {"convertToNodeSpace", w_Node_convertToNodeSpace},
           {"runAction", w_Node_runAction},
           {"stopAction", w_Node_stopAction},
           {"stopAllActions", w_Node_stopAllActions},
           {"getActionByTag", w_Node_getActionByTag},
           {"stopActionByTag", w_Node_stopActionByTag},
           {"getRunningActionCount", w_Node_getRunningActionCount}});
    RegisterClass(L, "Scene", "Node", {{"create", w_Scene_create}});
    RegisterClass(L, "Layer", "Node", {{"create", w_Layer_create}});
    RegisterClass(L, "ColorLayer", "Layer", {{"create", w_ColorLayer_create}});
    RegisterClass(L, "FrameDriver", "",
          {{"shared", w_FrameDriver_shared},
           {"getTotalFrames", w_FrameDriver_getTotalFrames},
           {"runningScene", w_FrameDriver_runningScene},
           {"replaceScene", w_FrameDriver_replaceScene},
           {"pushScene", w_FrameDriver_pushScene},
           {"popScene", w_FrameDriver_popScene},
           {"winSize", w_FrameDriver_winSize}});
    tolua_endmodule(L);
    OpenEngineActions(L);
}

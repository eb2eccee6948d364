// The engine classes scripts build scenes with. Objects cross as handles
// (ScriptObjects.h): a method on a dead object does nothing and returns nothing.
#include <algorithm>

#include "app/AppControl.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// --- Ref ---

int w_Ref_retain(lua_State* L) {
    if (eng::Ref* self = ToScriptObject(L, 1)) self->retain();
    return 0;
}

int w_Ref_release(lua_State* L) {
    if (eng::Ref* self = ToScriptObject(L, 1)) self->release();
    return 0;
}

// --- Node ---

int w_Node_create(lua_State* L) {
    PushScriptObject(L, eng::Node::create());
    return 1;
}

int w_Node_addChild(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    auto* child = ToScriptObjectAs<eng::Node>(L, 2);
    if (!self || !child || child == self) return 0;
    self->addChild(child, IntArgument(L, 3, 0), IntArgument(L, 4, -1));
    return 0;
}

int w_Node_removeFromParent(lua_State* L) {
    if (auto* self = ToScriptObjectAs<eng::Node>(L, 1)) self->removeFromParent();
    return 0;
}

int w_Node_setPosition(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self || !IsNumberArgument(L, 2) || !IsNumberArgument(L, 3)) return 0;
    self->setPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

int w_Node_getPosition(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    const eng::Vec2 position = self->getPosition();
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

// setContentSize(w, h): both numbers, neither negative; otherwise nothing changes.
int w_Node_setContentSize(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self || !IsNumberArgument(L, 2) || !IsNumberArgument(L, 3)) return 0;
    const double w = lua_tonumber(L, 2), h = lua_tonumber(L, 3);
    if (!(w >= 0) || !(h >= 0)) return 0;
    self->setContentSize(static_cast<float>(w), static_cast<float>(h));
    return 0;
}

int w_Node_setVisible(lua_State* L) {
    if (auto* self = ToScriptObjectAs<eng::Node>(L, 1)) self->setVisible(lua_toboolean(L, 2) != 0);
    return 0;
}

// --- Scene, Layer, ColorLayer ---

int w_Scene_create(lua_State* L) {
    PushScriptObject(L, eng::Scene::create());
    return 1;
}

int w_Layer_create(lua_State* L) {
    PushScriptObject(L, eng::Layer::create());
    return 1;
}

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
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "FrameDriver", 0, &error)) return nullptr;
    auto* driver = static_cast<eng::FrameDriver*>(tolua_tousertype(L, 1, nullptr));
    return driver && driver == eng::FrameDriver::existing() ? driver : nullptr;
}

int w_FrameDriver_shared(lua_State* L) {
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

// Width and height of the design size.
int w_FrameDriver_winSize(lua_State* L) {
    eng::FrameDriver* driver = Driver(L);
    if (!driver) return 0;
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
           {"setVisible", w_Node_setVisible}});
    RegisterClass(L, "Scene", "Node", {{"create", w_Scene_create}});
    RegisterClass(L, "Layer", "Node", {{"create", w_Layer_create}});
    RegisterClass(L, "ColorLayer", "Layer", {{"create", w_ColorLayer_create}});
    RegisterClass(L, "FrameDriver", "",
          {{"shared", w_FrameDriver_shared},
           {"runningScene", w_FrameDriver_runningScene},
           {"replaceScene", w_FrameDriver_replaceScene},
           {"pushScene", w_FrameDriver_pushScene},
           {"popScene", w_FrameDriver_popScene},
           {"winSize", w_FrameDriver_winSize}});
    tolua_endmodule(L);
}

// The game scene for scripts: CCGameScene, CCRenderGroup, LookAtCamera and
// CCRenderToTextureHelper, and what the game scene adds to the engine classes
// (Node, Sprite, FrameDriver, Scheduler). Points and sizes cross as two numbers.
#include <vector>

#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"
#include "app/scene/CCRenderToTextureHelper.h"
#include "eng/FrameDriver.h"
#include "eng/LookAtCamera.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// Exposes the game scene, its render groups, cameras and render-to-texture helper to Lua as thin
// wrappers. A typical wrapper resolves the object in slot 1, checks the types of the remaining
// arguments, calls one C++ method and returns how many values it pushed. When a check fails it
// returns 0 values, so the script sees nil and the C++ object is left untouched. Factories and
// object getters share PushMadeObject, and the spatial queries share PushNodes.
// OpenGameSceneBinding ties the wrappers to class names and has to run before scripts use them.
int PushPoint(lua_State* L, float x, float y) {
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

// Turns a null object into zero results, so a failed create or an unset getter reads as nil in the
// script. Callers can therefore pass a factory's or getter's result straight in without testing
// it.
int PushMadeObject(lua_State* L, eng::Ref* object) {
    if (!object) return 0;
    PushScriptObject(L, object);
    return 1;
}

// Nodes as an array, front first.
int PushNodes(lua_State* L, const std::vector<eng::Node*>& nodes) {
    lua_createtable(L, static_cast<int>(nodes.size()), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        PushScriptObject(L, nodes[i]);
        // The table sits at -2 because the node was just pushed above it; lua_rawseti pops the
        // node, so the stack is level again after each round. Lua arrays start at 1, so nodes[0]
        // is stored at index 1.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// --- engine classes: what the game scene adds ---

int w_Node_getChildrenCount(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, static_cast<lua_Integer>(self->getChildrenCount()));
    return 1;
}

int w_Node_setPickMask(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Node>(L, 1);
    // The mask is read as a double, which holds every 32-bit value exactly: 2147483648 (only the
    // top bit set) would not fit in a signed 32-bit int.
    if (self && IsNumberArgument(L, 2)) self->setPickMask(static_cast<uint32_t>(lua_tonumber(L, 2)));
    return 0;
}

int w_Sprite_setPickByBox(lua_State* L) {
    // A missing second argument counts as false. By Lua's rules the number 0 counts as true, so
    // scripts must pass a real boolean to switch this off.
    if (auto* self = ToScriptObjectAs<eng::Sprite>(L, 1)) self->setPickByBox(lua_toboolean(L, 2) != 0);
    return 0;
}

// Resolves slot 1 to the frame driver only while that driver still exists. The type check runs
// first because the static_cast trusts the type name.
eng::FrameDriver* LiveDriver(lua_State* L) {
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "FrameDriver", 0, &error)) return nullptr;
    auto* driver = static_cast<eng::FrameDriver*>(tolua_tousertype(L, 1, nullptr));
    // A script can keep its handle longer than the driver lives, so the pointer is only compared
    // with the current driver here and is not dereferenced until it matches.
    return driver && driver == eng::FrameDriver::existing() ? driver : nullptr;
}

int w_FrameDriver_getScheduler(lua_State* L) {
    eng::FrameDriver* driver = LiveDriver(L);
    if (!driver) return 0;
    // The scheduler is pushed as a bare typed pointer, not through PushScriptObject. The type name
    // must match the one registered in OpenGameSceneBinding.
    tolua_pushusertype(L, driver->getScheduler(), "Scheduler");
    return 1;
}

int w_FrameDriver_getEyeDistance(lua_State* L) {
    eng::FrameDriver* driver = LiveDriver(L);
    if (!driver) return 0;
    lua_pushnumber(L, driver->getEyeDistance());
    return 1;
}

// --- LookAtCamera ---

int w_LookAtCamera_create(lua_State* L) {
    return PushMadeObject(L, eng::LookAtCamera::create());
}

// The setter is a template argument, so each instantiation is a plain function that Lua can
// register, and setEye, setCenter and setUp share one body. All three numbers must be present: a
// call with only x and y changes nothing.
template <void (eng::LookAtCamera::*Set)(float, float, float)>
int SetCameraVector(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::LookAtCamera>(L, 1);
    if (self && NumbersAt(L, 2, 3)) (self->*Set)(FloatAt(L, 2, 0), FloatAt(L, 3, 0), FloatAt(L, 4, 0));
    return 0;
}

// Returns the vector as three separate results, so a script writes local x, y, z =
// camera:getEye(). A wrong object in slot 1 leaves all three nil.
template <eng::Vec3 (eng::LookAtCamera::*Get)() const>
int GetCameraVector(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::LookAtCamera>(L, 1);
    if (!self) return 0;
    const eng::Vec3 v = (self->*Get)();
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
    return 3;
}

// --- CCRenderGroup ---

int w_CCRenderGroup_create(lua_State* L) {
    // create may be called with a dot or a colon, and the colon form puts the class table in slot
    // 1. The arguments are therefore counted from first, not from a fixed index.
    const int first = FirstArgument(L);
    if (!IsNumberArgument(L, first)) return 0;
    return PushMadeObject(L, CCRenderGroup::create(IntArgument(L, first, 0)));
}

int w_CCRenderGroup_setCustomCamera(lua_State* L) {
    auto* self = ToScriptObjectAs<CCRenderGroup>(L, 1);
    auto* camera = ToScriptObjectAs<eng::LookAtCamera>(L, 2);
    // Both objects are required, so passing nil does not clear the camera; setUseCustomCamera is
    // the separate switch.
    if (self && camera) self->setCustomCamera(camera);
    return 0;
}

int w_CCRenderGroup_setUseCustomCamera(lua_State* L) {
    if (auto* self = ToScriptObjectAs<CCRenderGroup>(L, 1)) self->setUseCustomCamera(lua_toboolean(L, 2) != 0);
    return 0;
}

int w_CCRenderGroup_getCustomCamera(lua_State* L) {
    auto* self = ToScriptObjectAs<CCRenderGroup>(L, 1);
    return self ? PushMadeObject(L, self->getCustomCamera()) : 0;
}

// --- CCGameScene ---

int w_CCGameScene_create(lua_State* L) {
    return PushMadeObject(L, CCGameScene::create());
}

int w_CCGameScene_getRenderGroup(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    if (!self || !IsNumberArgument(L, 2)) return 0;
    // A group the scene does not return comes back as nil, which lets a script test whether it
    // exists.
    return PushMadeObject(L, self->getRenderGroup(IntArgument(L, 2, 0)));
}

int w_CCGameScene_ensureRenderGroup(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    if (!self || !IsNumberArgument(L, 2)) return 0;
    return PushMadeObject(L, self->ensureRenderGroup(IntArgument(L, 2, 0)));
}

int w_CCGameScene_addToRenderGroup(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    auto* node = ToScriptObjectAs<eng::Node>(L, 2);
    // The scene itself is also a node and would pass the type check, so it is refused explicitly:
    // a scene placed in one of its own groups would become its own descendant.
    if (!self || !node || node == self || !IsNumberArgument(L, 3)) return 0;
    // The last two arguments are optional. For example, scene:addToRenderGroup(node, 3) calls the
    // method with node, 3, 0 and -1.
    self->addToRenderGroup(node, IntArgument(L, 3, 0), IntArgument(L, 4, 0), IntArgument(L, 5, -1));
    return 0;
}

int w_CCGameScene_setGroupVisibleExcept(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    if (self && IsNumberArgument(L, 2)) self->setGroupVisibleExcept(IntArgument(L, 2, 0), lua_toboolean(L, 3) != 0);
    return 0;
}

int w_CCGameScene_getCamera(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    return self ? PushMadeObject(L, self->getCamera()) : 0;
}

int w_CCGameScene_setCamera(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    // Unlike setCustomCamera, the camera is not checked here: nil or an object of another type
    // reaches setCamera as a null pointer.
    if (self) self->setCamera(ToScriptObjectAs<eng::LookAtCamera>(L, 2));
    return 0;
}

// Shared body of screenToWorld and screenToUIWorld, which differ only in the member function given
// as the template argument. The converted point returns as two results.
template <eng::Vec2 (CCGameScene::*Convert)(float, float)>
int ConvertPoint(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    if (!self || !NumbersAt(L, 2, 2)) return 0;
    const eng::Vec2 p = (self->*Convert)(FloatAt(L, 2, 0), FloatAt(L, 3, 0));
    return PushPoint(L, p.x, p.y);
}

int w_CCGameScene_getVisibleRect(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    if (!self) return 0;
    const Rectangle& r = self->getVisibleRect();
    // The push order fixes the order of the script's results: x, y, width, height. The count
    // returned below must match the length of this list.
    for (float v : {r.x, r.y, r.width, r.height}) lua_pushnumber(L, v);
    return 4;
}

// An absent or non-numeric mask becomes 0, which makes the mask argument of both queries optional.
// The value goes through a double for the same reason as in setPickMask.
uint32_t MaskAt(lua_State* L, int index) {
    return IsNumberArgument(L, index) ? static_cast<uint32_t>(lua_tonumber(L, index)) : 0;
}

int w_CCGameScene_IntersectQuery(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    if (!self || !NumbersAt(L, 2, 2)) return 0;
    std::vector<eng::Node*> found;
    self->IntersectQuery(FloatAt(L, 2, 0), FloatAt(L, 3, 0), found, MaskAt(L, 4));
    // A query that finds nothing returns an empty table, while bad arguments return no value at
    // all. Scripts can thus tell the two cases apart, but must check for nil before taking the
    // length.
    return PushNodes(L, found);
}

int w_CCGameScene_IntersectQueryByAABB(lua_State* L) {
    auto* self = ToScriptObjectAs<CCGameScene>(L, 1);
    if (!self || !NumbersAt(L, 2, 4)) return 0;
    // Scripts give a flat box as two corners, and the z range is filled in as -0.5 to 0.5. The
    // call (10, 20, 110, 70) becomes the corners (10, 20, -0.5) and (110, 70, 0.5). The corners
    // are passed in the order given, without sorting.
    const SweepAndPrune::AABB box{{FloatAt(L, 2, 0), FloatAt(L, 3, 0), -0.5f}, {FloatAt(L, 4, 0), FloatAt(L, 5, 0), 0.5f}};
    std::vector<eng::Node*> found;
    self->IntersectQueryByAABB(box, MaskAt(L, 6), found);
    return PushNodes(L, found);
}

// --- CCRenderToTextureHelper ---

int w_Helper_create(lua_State* L) {
    const int first = FirstArgument(L);
    // Both sizes must be numbers before anything is created. With a colon call they are in slots 2
    // and 3, with a dot call in slots 1 and 2.
    if (!NumbersAt(L, first, 2)) return 0;
    return PushMadeObject(L, CCRenderToTextureHelper::create(IntArgument(L, first, 0), IntArgument(L, first + 1, 0)));
}

int w_Helper_setGameScene(lua_State* L) {
    auto* self = ToScriptObjectAs<CCRenderToTextureHelper>(L, 1);
    // Anything that is not a game scene, nil included, is handed over as a null scene.
    if (self) self->setGameScene(ToScriptObjectAs<CCGameScene>(L, 2));
    return 0;
}

int w_Helper_startRender(lua_State* L) {
    if (auto* self = ToScriptObjectAs<CCRenderToTextureHelper>(L, 1)) self->startRender();
    return 0;
}

int w_Helper_stopRender(lua_State* L) {
    if (auto* self = ToScriptObjectAs<CCRenderToTextureHelper>(L, 1)) self->stopRender();
    return 0;
}

int w_Helper_setUpdateInterval(lua_State* L) {
    auto* self = ToScriptObjectAs<CCRenderToTextureHelper>(L, 1);
    if (self && IsNumberArgument(L, 2)) self->setUpdateInterval(FloatAt(L, 2, 0));
    return 0;
}

int w_Helper_getTexture2D(lua_State* L) {
    auto* self = ToScriptObjectAs<CCRenderToTextureHelper>(L, 1);
    // A helper that has no texture to give yields nil, so scripts should test the result before
    // using it.
    return self ? PushMadeObject(L, self->getTexture2D()) : 0;
}

}  // namespace

void OpenGameSceneBinding(lua_State* L) {
    // The type names are declared before any class is filled in, so that later registrations and
    // tolua_pushusertype calls can refer to them.
    for (const char* type : {"Scheduler", "LookAtCamera", "CCRenderGroup", "CCGameScene", "CCRenderToTextureHelper"})
        tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    // A null module name makes the global table the target, so the classes become globals. Each
    // tolua_beginmodule needs the matching tolua_endmodule below, or the table stays on the stack.
    tolua_beginmodule(L, nullptr);
    // Node, Sprite and FrameDriver are extended, not registered, because this function only adds
    // methods to them.
    ExtendClass(L, "Node",
                {{"getChildrenCount", w_Node_getChildrenCount},
                 {"setPickMask", w_Node_setPickMask}});
    ExtendClass(L, "Sprite", {{"setPickByBox", w_Sprite_setPickByBox}});
    ExtendClass(L, "FrameDriver",
                {{"getScheduler", w_FrameDriver_getScheduler}, {"getEyeDistance", w_FrameDriver_getEyeDistance}});
    // Registered without methods: scripts cannot call anything on a scheduler through this table,
    // but they can fetch one from the frame driver and pass the handle on.
    RegisterClass(L, "Scheduler", "", {});
    RegisterClass(L, "LookAtCamera", "Ref",
                  {{"create", w_LookAtCamera_create},
                   {"setEye", SetCameraVector<&eng::LookAtCamera::setEye>},
                   {"setCenter", SetCameraVector<&eng::LookAtCamera::setCenter>},
                   {"setUp", SetCameraVector<&eng::LookAtCamera::setUp>},
                   {"getEye", GetCameraVector<&eng::LookAtCamera::getEye>},
                   {"getCenter", GetCameraVector<&eng::LookAtCamera::getCenter>}});
    RegisterClass(L, "CCRenderGroup", "Node",
                  {{"create", w_CCRenderGroup_create},
                   {"setCustomCamera", w_CCRenderGroup_setCustomCamera},
                   {"setUseCustomCamera", w_CCRenderGroup_setUseCustomCamera},
                   {"getCustomCamera", w_CCRenderGroup_getCustomCamera}});
    RegisterClass(L, "CCGameScene", "Scene",
                  {{"create", w_CCGameScene_create},
                   {"getRenderGroup", w_CCGameScene_getRenderGroup},
                   {"ensureRenderGroup", w_CCGameScene_ensureRenderGroup},
                   {"addToRenderGroup", w_CCGameScene_addToRenderGroup},
                   {"setGroupVisibleExcept", w_CCGameScene_setGroupVisibleExcept},
                   {"getCamera", w_CCGameScene_getCamera},
                   {"setCamera", w_CCGameScene_setCamera},
                   {"screenToWorld", ConvertPoint<&CCGameScene::screenToWorld>},
                   {"screenToUIWorld", ConvertPoint<&CCGameScene::screenToUIWorld>},
                   {"getVisibleRect", w_CCGameScene_getVisibleRect},
                   {"IntersectQuery", w_CCGameScene_IntersectQuery},
                   {"IntersectQueryByAABB", w_CCGameScene_IntersectQueryByAABB}});
    RegisterClass(L, "CCRenderToTextureHelper", "Ref",
                  {{"create", w_Helper_create},
                   {"setGameScene", w_Helper_setGameScene},
                   {"startRender", w_Helper_startRender},
                   {"stopRender", w_Helper_stopRender},
                   {"setUpdateInterval", w_Helper_setUpdateInterval},
                   {"getTexture2D", w_Helper_getTexture2D}});
    tolua_endmodule(L);
}

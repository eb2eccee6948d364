// Packed sprites for scripts: interface sprites and batch nodes that load
// their picture, the sprite-animation action and the mask blender. A bad
// argument gives nil (false for a boolean call) and one level-3 line.
#include "diag/Log.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "sprite/CCResSpriteAnimate.h"
#include "sprite/CCSpriteBatchNodeUI.h"
#include "sprite/CCSpriteUI.h"
#include "sprite/CCSpritesBlender.h"

namespace {

// One level-3 line "<Class>:<method> bad argument: <why>"; nil, or false for a boolean call.
int BadArgument(lua_State* L, const char* function, const char* why, int results = 0) {
    CCLog(3, "%s bad argument: %s", function, why);
    if (results == 0) {
        lua_pushnil(L);
        return 1;
    }
    for (int i = 0; i < results; ++i) lua_pushboolean(L, 0);
    return results;
}

// The made object, or nil.
int PushMade(lua_State* L, eng::Ref* object) {
    if (object) {
        PushScriptObject(L, object);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

// A function at index (its handler id), nil (0), or anything else (-1).
int HandlerArgument(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return 0;
    if (!lua_isfunction(L, index)) return -1;
    return ScriptRefFunction(L, index);
}

// --- CCSpriteUI ---

int w_CCSpriteUI_create(lua_State* L) {
    return PushMade(L, CCSpriteUI::create());
}

// CCSpriteUI:createWithResCSpriteLoader(file, animation[, textureFlag]): nil when a name is nil.
int w_CCSpriteUI_createWithResCSpriteLoader(lua_State* L) {
    const int first = FirstArgument(L);
    const char* file = StringArgument(L, first);
    const char* animation = StringArgument(L, first + 1);
    if (!file || !animation) return BadArgument(L, "CCSpriteUI:createWithResCSpriteLoader", "file and animation must be strings");
    return PushMade(L, CCSpriteUI::createWithResCSpriteLoader(file, animation, lua_toboolean(L, first + 2) != 0));
}

int w_CCSpriteUI_initWithResCspriteLoader(lua_State* L) {
    auto* self = ToScriptObjectAs<CCSpriteUI>(L, 1);
    const char* file = StringArgument(L, 2);
    const char* animation = StringArgument(L, 3);
    if (!self || !file || !animation) return BadArgument(L, "CCSpriteUI:initWithResCspriteLoader", "a sprite, a file and an animation name", 1);
    lua_pushboolean(L, self->initWithResCspriteLoader(file, animation, lua_toboolean(L, 4) != 0));
    return 1;
}

int w_CCSpriteUI_setAliasTexParameters(lua_State* L) {
    if (auto* self = ToScriptObjectAs<CCSpriteUI>(L, 1)) self->setAliasTexParameters();
    return 0;
}

// --- CCSpriteBatchNodeUI ---

int w_CCSpriteBatchNodeUI_createWithResCSpriteLoader(lua_State* L) {
    const int first = FirstArgument(L);
    const char* file = StringArgument(L, first);
    if (!file) return BadArgument(L, "CCSpriteBatchNodeUI:createWithResCSpriteLoader", "file must be a string");
    const int capacity = IntArgument(L, first + 1, eng::SpriteBatchNode::kDefaultCapacity);
    return PushMade(L, CCSpriteBatchNodeUI::createWithResCSpriteLoader(file, capacity > 0 ? capacity : 1));
}

int w_CCSpriteBatchNodeUI_initWithResCspriteLoader(lua_State* L) {
    auto* self = ToScriptObjectAs<CCSpriteBatchNodeUI>(L, 1);
    const char* file = StringArgument(L, 2);
    if (!self || !file) return BadArgument(L, "CCSpriteBatchNodeUI:initWithResCspriteLoader", "a batch node and a file", 1);
    const int capacity = IntArgument(L, 3, eng::SpriteBatchNode::kDefaultCapacity);
    lua_pushboolean(L, self->initWithResCspriteLoader(file, capacity > 0 ? capacity : 1));
    return 1;
}

// --- CCResSpriteAnimate ---

int w_CCResSpriteAnimate_create(lua_State* L) {
    const int first = FirstArgument(L);
    const char* file = StringArgument(L, first);
    const char* animation = StringArgument(L, first + 1);
    if (!file || !animation) return BadArgument(L, "CCResSpriteAnimate:create", "file and animation must be strings");
    return PushMade(L, CCResSpriteAnimate::create(file, animation, lua_toboolean(L, first + 2) != 0));
}

// a:RegisterLuaCallBackFunc(onAction, onNode): functions or nil.
int w_CCResSpriteAnimate_RegisterLuaCallBackFunc(lua_State* L) {
    auto* self = ToScriptObjectAs<CCResSpriteAnimate>(L, 1);
    if (!self) return BadArgument(L, "CCResSpriteAnimate:RegisterLuaCallBackFunc", "handlers must be functions or nil");
    const bool okAction = lua_isnoneornil(L, 2) || lua_isfunction(L, 2);
    const bool okNode = lua_isnoneornil(L, 3) || lua_isfunction(L, 3);
    if (!okAction || !okNode) return BadArgument(L, "CCResSpriteAnimate:RegisterLuaCallBackFunc", "handlers must be functions or nil");
    self->RegisterLuaCallBackFunc(HandlerArgument(L, 2), HandlerArgument(L, 3));
    return 0;
}

int w_CCResSpriteAnimate_setAnimEndFuncId(lua_State* L) {
    auto* self = ToScriptObjectAs<CCResSpriteAnimate>(L, 1);
    const int handler = self ? HandlerArgument(L, 2) : -1;
    if (handler < 0) return BadArgument(L, "CCResSpriteAnimate:setAnimEndFuncId", "the handler must be a function or nil");
    self->setAnimEndFuncId(handler);
    return 0;
}

int w_CCResSpriteAnimate_setCurFrameByIndex(lua_State* L) {
    auto* self = ToScriptObjectAs<CCResSpriteAnimate>(L, 1);
    if (!self || !IsNumberArgument(L, 2)) return BadArgument(L, "CCResSpriteAnimate:setCurFrameByIndex", "the index must be a number");
    self->setCurFrameByIndex(IntArgument(L, 2, 0));
    return 0;
}

int w_CCResSpriteAnimate_setMainSpriteDelayReleaseTime(lua_State* L) {
    auto* self = ToScriptObjectAs<CCResSpriteAnimate>(L, 1);
    if (!self || !IsNumberArgument(L, 2)) return BadArgument(L, "CCResSpriteAnimate:setMainSpriteDelayReleaseTime", "the time must be a number");
    self->setMainSpriteDelayReleaseTime(IntArgument(L, 2, -1));
    return 0;
}

int w_CCResSpriteAnimate_TimeOut(lua_State* L) {
    if (auto* self = ToScriptObjectAs<CCResSpriteAnimate>(L, 1)) self->TimeOut();
    return 0;
}

int w_CCResSpriteAnimate_setSpeedUpRatio(lua_State* L) {
    auto* self = ToScriptObjectAs<CCResSpriteAnimate>(L, 1);
    if (!self || !IsNumberArgument(L, 2)) return BadArgument(L, "CCResSpriteAnimate:setSpeedUpRatio", "the ratio must be a number");
    self->setSpeedUpRatio(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

int w_CCResSpriteAnimate_getSpeedUpRatio(lua_State* L) {
    auto* self = ToScriptObjectAs<CCResSpriteAnimate>(L, 1);
    if (!self) return BadArgument(L, "CCResSpriteAnimate:getSpeedUpRatio", "not an action");
    lua_pushnumber(L, self->getSpeedUpRatio());
    return 1;
}

// --- CCSpritesBlender ---

// CCSpritesBlender:create(background, mask): both sprites; create logs the assertion line for a missing one.
int w_CCSpritesBlender_create(lua_State* L) {
    const int first = FirstArgument(L);
    auto* background = ToScriptObjectAs<eng::Sprite>(L, first);
    auto* mask = ToScriptObjectAs<eng::Sprite>(L, first + 1);
    return PushMade(L, CCSpritesBlender::create(background, mask));
}

}  // namespace

void OpenPackedSpriteBinding(lua_State* L) {
    for (const char* type : {"Sprite", "SpriteBatchNode", "Node", "TimedAction", "CCSpriteUI", "CCSpriteBatchNodeUI",
                             "CCResSpriteAnimate", "CCSpritesBlender"})
        tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, "CCSpriteUI", "Sprite",
                  {{"create", w_CCSpriteUI_create},
                   {"createWithResCSpriteLoader", w_CCSpriteUI_createWithResCSpriteLoader},
                   {"initWithResCspriteLoader", w_CCSpriteUI_initWithResCspriteLoader},
                   {"setAliasTexParameters", w_CCSpriteUI_setAliasTexParameters}});
    RegisterClass(L, "CCSpriteBatchNodeUI", "SpriteBatchNode",
                  {{"createWithResCSpriteLoader", w_CCSpriteBatchNodeUI_createWithResCSpriteLoader},
                   {"initWithResCspriteLoader", w_CCSpriteBatchNodeUI_initWithResCspriteLoader}});
    RegisterClass(L, "CCResSpriteAnimate", "TimedAction",
                  {{"create", w_CCResSpriteAnimate_create},
                   {"RegisterLuaCallBackFunc", w_CCResSpriteAnimate_RegisterLuaCallBackFunc},
                   {"setAnimEndFuncId", w_CCResSpriteAnimate_setAnimEndFuncId},
                   {"setCurFrameByIndex", w_CCResSpriteAnimate_setCurFrameByIndex},
                   {"setMainSpriteDelayReleaseTime", w_CCResSpriteAnimate_setMainSpriteDelayReleaseTime},
                   {"TimeOut", w_CCResSpriteAnimate_TimeOut},
                   {"setSpeedUpRatio", w_CCResSpriteAnimate_setSpeedUpRatio},
                   {"getSpeedUpRatio", w_CCResSpriteAnimate_getSpeedUpRatio}});
    RegisterClass(L, "CCSpritesBlender", "Node", {{"create", w_CCSpritesBlender_create}});
    tolua_endmodule(L);
}

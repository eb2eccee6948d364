// Sprites, batch nodes and their textures for scripts. Objects cross as handles
// (ScriptObjects.h): a method on a dead object does nothing and returns nothing.
#include <algorithm>

#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "eng/Texture2D.h"
#include "resource/service/PackTexture.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// Lua numbers are doubles, so a large value loses precision here: 16777217 comes out as 16777216.
float FloatArgument(lua_State* L, int index, float fallback) {
    return static_cast<float>(NumberArgument(L, index, fallback));
}

// The clamp has to come before the cast. 300 gives 255 and -5 gives 0, whereas a bare cast would
// wrap 300 round to 44.
uint8_t ByteArgument(lua_State* L, int index, int fallback) {
    return static_cast<uint8_t>(std::clamp(IntArgument(L, index, fallback), 0, 255));
}

// The four numbers at index .. index + 3 as a rectangle; false unless all are numbers.
bool RectArguments(lua_State* L, int index, eng::Rect* rect) {
    // All four are tested before anything is written, so on false *rect stays as the caller left
    // it. With index 2 the numbers are arguments 2 to 5.
    for (int i = 0; i < 4; ++i) {
        if (!IsNumberArgument(L, index + i)) return false;
    }
    *rect = eng::Rect{FloatArgument(L, index, 0), FloatArgument(L, index + 1, 0), FloatArgument(L, index + 2, 0),
                      FloatArgument(L, index + 3, 0)};
    return true;
}

// --- Texture2D ---

int w_Texture2D_getPixelsWide(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Texture2D>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, self->getPixelsWide());
    return 1;
}

int w_Texture2D_getPixelsHigh(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Texture2D>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, self->getPixelsHigh());
    return 1;
}

// --- Sprite ---

// Pushes object, or nothing when it could not be made.
int PushMade(lua_State* L, eng::Ref* object) {
    // Returning 0 hands the script no value at all, which an assignment there reads as nil. Both
    // create functions and the batch node's go through here, so they fail alike.
    if (!object) return 0;
    PushScriptObject(L, object);
    return 1;
}

// Sprite:create(path): a virtual path that a pack owns is read through the
// packs, any other path is a file; nothing when the picture cannot be read.
int w_Sprite_create(lua_State* L) {
    const char* path = StringArgument(L, FirstArgument(L));
    if (!path) return 0;
    if (IsPackResourcePath(path)) return PushMade(L, eng::Sprite::createWithTexture(PackTexture(path)));
    return PushMade(L, eng::Sprite::create(path));
}

// Sprite:createWithTexture(texture, x, y, w, h): the rectangle in texture pixels from
// the top-left; the whole texture without one.
int w_Sprite_createWithTexture(lua_State* L) {
    const int first = FirstArgument(L);
    auto* texture = ToScriptObjectAs<eng::Texture2D>(L, first);
    if (!texture) return 0;
    eng::Rect rect;
    // A partial rectangle counts as none: x, y and w without h select the whole texture rather
    // than failing.
    eng::Sprite* sprite = RectArguments(L, first + 1, &rect) ? eng::Sprite::createWithTexture(texture, rect)
                                                              : eng::Sprite::createWithTexture(texture);
    return PushMade(L, sprite);
}

// For a live object the result count is fixed at 1, so this relies on PushScriptObject leaving
// exactly one value on the stack.
template <class T>
int GetTexture(lua_State* L) {
    auto* self = ToScriptObjectAs<T>(L, 1);
    if (!self) return 0;
    PushScriptObject(L, self->getTexture());
    return 1;
}

int w_Sprite_setTextureRect(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Sprite>(L, 1);
    eng::Rect rect;
    // The rectangle is all or nothing: unless arguments 2 to 5 are all numbers, the sprite keeps
    // its current one.
    if (self && RectArguments(L, 2, &rect)) self->setTextureRect(rect);
    return 0;
}

// s:getTextureRect() -> x, y, w, h in texture pixels from the top-left (all 0 with no picture).
int w_Sprite_getTextureRect(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Sprite>(L, 1);
    if (!self) return 0;
    const eng::Rect& rect = self->getTextureRect();
    for (float value : {rect.x, rect.y, rect.width, rect.height}) lua_pushnumber(L, value);
    return 4;
}

// Lua truth applies: only nil and false are false, so setFlipX(0) flips, and a call without an
// argument turns the flip off.
int w_Sprite_setFlipX(lua_State* L) {
    if (auto* self = ToScriptObjectAs<eng::Sprite>(L, 1)) self->setFlipX(lua_toboolean(L, 2) != 0);
    return 0;
}

int w_Sprite_setFlipY(lua_State* L) {
    if (auto* self = ToScriptObjectAs<eng::Sprite>(L, 1)) self->setFlipY(lua_toboolean(L, 2) != 0);
    return 0;
}

// s:setColor(r, g, b): components 0-255, clamped.
int w_Sprite_setColor(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Sprite>(L, 1);
    // Here a missing component does not cancel the call but falls back to 255: setColor(10) sets
    // 10, 255, 255.
    if (self) self->setColor(eng::Color3B{ByteArgument(L, 2, 255), ByteArgument(L, 3, 255), ByteArgument(L, 4, 255)});
    return 0;
}

int w_Sprite_setOpacity(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Sprite>(L, 1);
    // Unlike setColor, a missing value changes nothing, so the fallback 255 goes unused.
    if (self && IsNumberArgument(L, 2)) self->setOpacity(ByteArgument(L, 2, 255));
    return 0;
}

// s:setBlendFunc(src, dst): GL enumerants.
int w_Sprite_setBlendFunc(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::Sprite>(L, 1);
    // Both factors are required, so that a source is never applied with a made-up destination.
    if (!self || !IsNumberArgument(L, 2) || !IsNumberArgument(L, 3)) return 0;
    self->setBlendFunc(eng::BlendFunc{static_cast<uint32_t>(IntArgument(L, 2, 0)),
                                      static_cast<uint32_t>(IntArgument(L, 3, 0))});
    return 0;
}

// --- SpriteBatchNode ---

// SpriteBatchNode:create(path, capacity): paths as for Sprite:create; nothing when
// the picture cannot be read.
int w_SpriteBatchNode_create(lua_State* L) {
    const int first = FirstArgument(L);
    const char* path = StringArgument(L, first);
    if (!path) return 0;
    const int capacity = std::max(1, IntArgument(L, first + 1, eng::SpriteBatchNode::kDefaultCapacity));
    if (IsPackResourcePath(path))
        return PushMade(L, eng::SpriteBatchNode::createWithTexture(PackTexture(path), capacity));
    return PushMade(L, eng::SpriteBatchNode::create(path, capacity));
}

}  // namespace

void OpenSpriteBinding(lua_State* L) {
    for (const char* type : {"Texture2D", "Sprite", "SpriteBatchNode"}) tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, "Texture2D", "Ref",
          {{"getPixelsWide", w_Texture2D_getPixelsWide}, {"getPixelsHigh", w_Texture2D_getPixelsHigh}});
    RegisterClass(L, "Sprite", "Node",
          {{"create", w_Sprite_create},
           {"createWithTexture", w_Sprite_createWithTexture},
           {"getTexture", GetTexture<eng::Sprite>},
           {"setTextureRect", w_Sprite_setTextureRect},
           {"getTextureRect", w_Sprite_getTextureRect},
           {"setFlipX", w_Sprite_setFlipX},
           {"setFlipY", w_Sprite_setFlipY},
           {"setColor", w_Sprite_setColor},
           {"setOpacity", w_Sprite_setOpacity},
           {"setBlendFunc", w_Sprite_setBlendFunc}});
    RegisterClass(L, "SpriteBatchNode", "Node",
          {{"create", w_SpriteBatchNode_create},
           {"getTexture", GetTexture<eng::SpriteBatchNode>}});
    tolua_endmodule(L);
}

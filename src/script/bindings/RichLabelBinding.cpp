// Rich labels for scripts (part of the GUI module): mark-up text laid out in
// lines, and the piece-kind and alignment constants as globals. Both call forms
// work; a bad argument gives nil (false where the call returns a boolean) and
// one level-3 line.
#include <string>

#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "script/bindings/TextArguments.h"
#include "ui/CCControlRichLabel.h"

namespace {

constexpr const char* kType = "CCControlRichLabel";

CCControlRichLabel* Self(lua_State* L, const char* call) {
    CCControlRichLabel* self = ToScriptObjectAs<CCControlRichLabel>(L, 1);
    if (!self) RefuseNil(L, call, "a rich label expected");
    return self;
}

// CCControlRichLabel:create(w, h, text)
int w_create(lua_State* L) {
    const int first = FirstArgument(L);
    size_t length = 0;
    const char* text = lua_isnoneornil(L, first + 2) ? "" : StringArgument(L, first + 2, &length);
    if (!NumbersAt(L, first, 2) || !text) return RefuseNil(L, "CCControlRichLabel:create", "expected (w, h, text)");
    const double w = lua_tonumber(L, first), h = lua_tonumber(L, first + 1);
    if (!(w >= 0 && w < 65536 && h >= 0 && h < 65536))
        return RefuseNil(L, "CCControlRichLabel:create", "w and h must be in [0, 65536)");
    PushScriptObject(L, CCControlRichLabel::create(static_cast<float>(w), static_cast<float>(h), std::string(text, length)));
    return 1;
}

int w_setString(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:setString");
    if (!self) return 1;
    size_t length = 0;
    const char* text = StringArgument(L, 2, &length);
    if (!text) return RefuseNil(L, "CCControlRichLabel:setString", "expected a string");
    self->setString(std::string(text, length));
    return 0;
}

int w_getString(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getString");
    if (!self) return 1;
    lua_pushlstring(L, self->getString().data(), self->getString().size());
    return 1;
}

int w_setLineSpacing(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:setLineSpacing");
    if (!self) return 1;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCControlRichLabel:setLineSpacing", "expected a number");
    self->setLineSpacing(IntArgument(L, 2, 3));
    return 0;
}

int w_getLineSpacing(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getLineSpacing");
    if (!self) return 1;
    lua_pushinteger(L, self->getLineSpacing());
    return 1;
}

int w_setPadding(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:setPadding");
    if (!self) return 1;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCControlRichLabel:setPadding", "expected a number");
    self->setPadding(IntArgument(L, 2, 0));
    return 0;
}

int w_getPadding(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getPadding");
    if (!self) return 1;
    lua_pushinteger(L, self->getPadding());
    return 1;
}

int w_setDefaultFontName(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:setDefaultFontName");
    if (!self) return 1;
    const char* name = StringArgument(L, 2);
    if (!name) return RefuseNil(L, "CCControlRichLabel:setDefaultFontName", "expected a font name");
    self->setDefaultFontName(name);
    return 0;
}

int w_getDefaultFontName(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getDefaultFontName");
    if (!self) return 1;
    lua_pushstring(L, self->getDefaultFontName().c_str());
    return 1;
}

int w_setDefaultFontSize(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:setDefaultFontSize");
    if (!self) return 1;
    const double size = IsNumberArgument(L, 2) ? lua_tonumber(L, 2) : 0;
    if (!(size > 0 && size < 4096)) return RefuseNil(L, "CCControlRichLabel:setDefaultFontSize", "size must be in (0, 4096)");
    self->setDefaultFontSize(static_cast<float>(size));
    return 0;
}

int w_getDefaultFontSize(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getDefaultFontSize");
    if (!self) return 1;
    lua_pushnumber(L, self->getDefaultFontSize());
    return 1;
}

int w_getSubControlByIndex(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getSubControlByIndex");
    if (!self) return 1;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCControlRichLabel:getSubControlByIndex", "expected an index");
    eng::Node* node = self->getSubControlByIndex(IntArgument(L, 2, -1));
    if (node) PushScriptObject(L, node);
    else lua_pushnil(L);
    return 1;
}

int w_getSubControlByName(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getSubControlByName");
    if (!self) return 1;
    size_t length = 0;
    const char* text = StringArgument(L, 2, &length);
    if (!text) return RefuseNil(L, "CCControlRichLabel:getSubControlByName", "expected a string");
    eng::Node* node = self->getSubControlByName(std::string(text, length));
    if (node) PushScriptObject(L, node);
    else lua_pushnil(L);
    return 1;
}

int w_getTextByIndex(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getTextByIndex");
    if (!self) return 1;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCControlRichLabel:getTextByIndex", "expected an index");
    const std::string text = self->getTextByIndex(IntArgument(L, 2, -1));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int w_needsLayout(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:needsLayout");
    if (!self) return 1;
    self->needsLayout();
    return 0;
}

int w_getRenderSize(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getRenderSize");
    if (!self) return 1;
    const eng::Size size = self->getRenderSize();
    lua_pushnumber(L, size.width);
    lua_pushnumber(L, size.height);
    return 2;
}

int w_getLayoutCount(lua_State* L) {
    CCControlRichLabel* self = Self(L, "CCControlRichLabel:getLayoutCount");
    if (!self) return 1;
    lua_pushinteger(L, self->getLayoutCount());
    return 1;
}

}  // namespace

void OpenRichLabelBinding(lua_State* L) {
    tolua_usertype(L, kType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_constant(L, "RT_TEXT", RT_TEXT);
    tolua_constant(L, "RT_LINK", RT_LINK);
    tolua_constant(L, "RT_SPRITE", RT_SPRITE);
    tolua_constant(L, "RT_ANIMSPRITE", RT_ANIMSPRITE);
    tolua_constant(L, "RT_SPLIT", RT_SPLIT);
    tolua_constant(L, "RT_SPECIAL", RT_SPECIAL);
    tolua_constant(L, "VF_TOP_ALIGNED", VF_TOP_ALIGNED);
    tolua_constant(L, "VF_BOTTOM_ALIGNED", VF_BOTTOM_ALIGNED);
    tolua_constant(L, "VF_CENTER_ALIGNED", VF_CENTER_ALIGNED);
    tolua_constant(L, "RLM_ALL", RLM_ALL);
    tolua_constant(L, "RLM_TEXT", RLM_TEXT);
    tolua_constant(L, "ST_NONE", ST_NONE);
    tolua_constant(L, "ST_FLY_BUTTON", ST_FLY_BUTTON);
    RegisterClass(L, kType, "ControlBase",
                  {{"create", w_create},
                   {"setString", w_setString},
                   {"getString", w_getString},
                   {"setLineSpacing", w_setLineSpacing},
                   {"getLineSpacing", w_getLineSpacing},
                   {"setPadding", w_setPadding},
                   {"getPadding", w_getPadding},
                   {"setDefaultFontName", w_setDefaultFontName},
                   {"getDefaultFontName", w_getDefaultFontName},
                   {"setDefaultFontSize", w_setDefaultFontSize},
                   {"getDefaultFontSize", w_getDefaultFontSize},
                   {"getSubControlByIndex", w_getSubControlByIndex},
                   {"getSubControlByName", w_getSubControlByName},
                   {"getTextByIndex", w_getTextByIndex},
                   {"needsLayout", w_needsLayout},
                   {"getRenderSize", w_getRenderSize},
                   {"getLayoutCount", w_getLayoutCount}});
    tolua_endmodule(L);
}

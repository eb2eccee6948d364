// The engine's text label for scripts: TextLabel, a Sprite subclass (colour,
// opacity and the node calls come from there). A bad argument gives nil and
// one level-3 line instead of a script error.
#include <algorithm>
#include <cstdio>
#include <string>

#include "eng/TextLabel.h"
#include "script/ScriptLog.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

int Refuse(lua_State* L, const char* call, const char* detail) {
    char line[256];
    std::snprintf(line, sizeof line, "%s bad argument: %s", call, detail);
    ScriptLogLine(3, line);
    lua_pushnil(L);
    return 1;
}

uint8_t ByteArgument(lua_State* L, int index) {
    return static_cast<uint8_t>(std::clamp(IntArgument(L, index, 0), 0, 255));
}

bool ColourArguments(lua_State* L, int index) {
    return IsNumberArgument(L, index) && IsNumberArgument(L, index + 1) && IsNumberArgument(L, index + 2);
}

eng::Color3B Colour(lua_State* L, int index) {
    return eng::Color3B{ByteArgument(L, index), ByteArgument(L, index + 1), ByteArgument(L, index + 2)};
}

eng::TextLabel* Self(lua_State* L) {
    return ToScriptObjectAs<eng::TextLabel>(L, 1);
}

// TextLabel:create(text, fontName, size[, weight = 400])
int w_TextLabel_create(lua_State* L) {
    const int first = FirstArgument(L);
    size_t length = 0;
    const char* text = StringArgument(L, first, &length);
    const char* font = StringArgument(L, first + 1);
    if (!text || !font || !IsNumberArgument(L, first + 2))
        return Refuse(L, "TextLabel:create", "expected (text, fontName, size[, weight])");
    const double size = lua_tonumber(L, first + 2);
    if (!(size > 0 && size < 4096)) return Refuse(L, "TextLabel:create", "size must be in (0, 4096)");
    const int weight = IntArgument(L, first + 3, 400);
    PushScriptObject(L, eng::TextLabel::create(std::string(text, length), font, static_cast<float>(size), weight));
    return 1;
}

int w_TextLabel_setString(lua_State* L) {
    eng::TextLabel* self = Self(L);
    size_t length = 0;
    const char* text = StringArgument(L, 2, &length);
    if (!self) return 0;
    if (!text) return Refuse(L, "TextLabel:setString", "expected a string");
    self->setString(std::string(text, length));
    return 0;
}

int w_TextLabel_getString(lua_State* L) {
    eng::TextLabel* self = Self(L);
    if (!self) return 0;
    lua_pushlstring(L, self->getString().data(), self->getString().size());
    return 1;
}

int w_TextLabel_setHorizontalAlignment(lua_State* L) {
    eng::TextLabel* self = Self(L);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return Refuse(L, "TextLabel:setHorizontalAlignment", "expected 0, 1 or 2");
    self->setHorizontalAlignment(IntArgument(L, 2, 0));
    return 0;
}

// t:enableStroke(r, g, b, size)
int w_TextLabel_enableStroke(lua_State* L) {
    eng::TextLabel* self = Self(L);
    if (!self) return 0;
    if (!ColourArguments(L, 2) || !IsNumberArgument(L, 5))
        return Refuse(L, "TextLabel:enableStroke", "expected (r, g, b, size)");
    self->enableStroke(Colour(L, 2), static_cast<float>(lua_tonumber(L, 5)));
    return 0;
}

int w_TextLabel_disableStroke(lua_State* L) {
    if (eng::TextLabel* self = Self(L)) self->disableStroke();
    return 0;
}

// t:enableShadow(r, g, b, size, opacity)
int w_TextLabel_enableShadow(lua_State* L) {
    eng::TextLabel* self = Self(L);
    if (!self) return 0;
    if (!ColourArguments(L, 2) || !IsNumberArgument(L, 5) || !IsNumberArgument(L, 6))
        return Refuse(L, "TextLabel:enableShadow", "expected (r, g, b, size, opacity)");
    self->enableShadow(Colour(L, 2), static_cast<float>(lua_tonumber(L, 5)), static_cast<float>(lua_tonumber(L, 6)));
    return 0;
}

int w_TextLabel_disableShadow(lua_State* L) {
    if (eng::TextLabel* self = Self(L)) self->disableShadow();
    return 0;
}

}  // namespace

void OpenTextBinding(lua_State* L) {
    tolua_usertype(L, "TextLabel");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, "TextLabel", "Sprite",
                  {{"create", w_TextLabel_create},
                   {"setString", w_TextLabel_setString},
                   {"getString", w_TextLabel_getString},
                   {"setHorizontalAlignment", w_TextLabel_setHorizontalAlignment},
                   {"enableStroke", w_TextLabel_enableStroke},
                   {"disableStroke", w_TextLabel_disableStroke},
                   {"enableShadow", w_TextLabel_enableShadow},
                   {"disableShadow", w_TextLabel_disableShadow}});
    tolua_endmodule(L);
}

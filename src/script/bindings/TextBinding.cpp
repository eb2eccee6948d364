// Text nodes for scripts: the engine's text label (TextLabel) and the art-font
// nodes (CCLabelArtFont, CCArtFontBatchNode, CCSpriteSpecialFont). Colour,
// opacity and the node calls come from the sprite and node bindings. A bad
// argument gives nil (false where the call returns a boolean) and one level-3
// line instead of a script error; font files are virtual paths.
#include <string>

#include "eng/NodeAction.h"
#include "eng/TextLabel.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "script/bindings/TextArguments.h"
#include "text/CCArtFontBatchNode.h"
#include "text/CCLabelArtFont.h"
#include "text/CCSpriteSpecialFont.h"

namespace {

// The label behind the handle at index 1, where a method called with a colon has its object. On
// null the methods below return no value and log nothing.
eng::TextLabel* Self(lua_State* L) {
    return ToScriptObjectAs<eng::TextLabel>(L, 1);
}

// TextLabel:create(text, fontName, size[, weight = 400])
int w_TextLabel_create(lua_State* L) {
    // Positions count from first: the text is there, the font name at first + 1, the size at first
    // + 2 and the weight at first + 3.
    const int first = FirstArgument(L);
    size_t length = 0;
    const char* text = StringArgument(L, first, &length);
    const char* font = StringArgument(L, first + 1);
    if (!text || !font || !IsNumberArgument(L, first + 2))
        return RefuseNil(L, "TextLabel:create", "expected (text, fontName, size[, weight])");
    const double size = lua_tonumber(L, first + 2);
    // Written as a negated range so that NaN, which fails each comparison, is refused too. Both
    // ends are excluded: 0 and 4096 fail, 0.5 and 4095 pass.
    if (!(size > 0 && size < 4096)) return RefuseNil(L, "TextLabel:create", "size must be in (0, 4096)");
    const int weight = IntArgument(L, first + 3, 400);
    // The text is built from pointer and length and keeps embedded zero bytes; the font name is
    // passed as a C string and ends at its first one.
    PushScriptObject(L, eng::TextLabel::create(std::string(text, length), font, static_cast<float>(size), weight));
    return 1;
}

int w_TextLabel_setString(lua_State* L) {
    eng::TextLabel* self = Self(L);
    size_t length = 0;
    const char* text = StringArgument(L, 2, &length);
    if (!self) return 0;
    if (!text) return RefuseNil(L, "TextLabel:setString", "expected a string");
    self->setString(std::string(text, length));
    return 0;
}

int w_TextLabel_getString(lua_State* L) {
    eng::TextLabel* self = Self(L);
    if (!self) return 0;
    // Pushed with its length, so a text with zero bytes comes back whole. An empty text gives an
    // empty string, a dead label no value at all.
    lua_pushlstring(L, self->getString().data(), self->getString().size());
    return 1;
}

int w_TextLabel_setHorizontalAlignment(lua_State* L) {
    eng::TextLabel* self = Self(L);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "TextLabel:setHorizontalAlignment", "expected 0, 1 or 2");
    self->setHorizontalAlignment(IntArgument(L, 2, 0));
    return 0;
}

// t:enableStroke(r, g, b, size)
int w_TextLabel_enableStroke(lua_State* L) {
    eng::TextLabel* self = Self(L);
    if (!self) return 0;
    // The colour takes indices 2 to 4, so the size is at 5. This test has to come first, because
    // ColourArgument falls back to 0 for a bad component and would set a wrong colour instead of
    // reporting it.
    if (!ColourArguments(L, 2) || !IsNumberArgument(L, 5))
        return RefuseNil(L, "TextLabel:enableStroke", "expected (r, g, b, size)");
    // Components are clamped, so (300, -5, 128) becomes (255, 0, 128); the size is passed on
    // unclamped.
    self->enableStroke(ColourArgument(L, 2), static_cast<float>(lua_tonumber(L, 5)));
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
    // Size at 5 and opacity at 6 are both required. The test comes before any change, so a refused
    // call keeps the shadow the label had.
    if (!ColourArguments(L, 2) || !IsNumberArgument(L, 5) || !IsNumberArgument(L, 6))
        return RefuseNil(L, "TextLabel:enableShadow", "expected (r, g, b, size, opacity)");
    self->enableShadow(ColourArgument(L, 2), static_cast<float>(lua_tonumber(L, 5)), static_cast<float>(lua_tonumber(L, 6)));
    return 0;
}

int w_TextLabel_disableShadow(lua_State* L) {
    if (eng::TextLabel* self = Self(L)) self->disableShadow();
    return 0;
}

// --- Art fonts ---

// AddContent(name) or AddContent(text, prefix), for labels and special-font texts.
template <class T>
int AddContent(lua_State* L, const char* call) {
    // T is the class the handle must hold and call is the name for the log line, so both wrappers
    // share the argument rules but report under their own names.
    T* self = ToScriptObjectAs<T>(L, 1);
    if (!self) return 0;
    const char* first = StringArgument(L, 2);
    if (!first) return RefuseNil(L, call, "expected (name) or (text, prefix)");
    // A missing prefix and an explicit nil both choose the one-argument form. Anything else at 3
    // must be a string: a table there is refused rather than ignored.
    if (lua_isnoneornil(L, 3)) {
        self->AddContent(std::string(first));
        return 0;
    }
    const char* prefix = StringArgument(L, 3);
    if (!prefix) return RefuseNil(L, call, "prefix must be a string");
    self->AddContent(first, prefix);
    return 0;
}

int w_LabelArtFont_createWithSpriteFile(lua_State* L) {
    const char* path = StringArgument(L, FirstArgument(L));
    if (!path || !*path) return RefuseNil(L, "CCLabelArtFont:createWithSpriteFile", "expected a file path");
    PushScriptObject(L, CCLabelArtFont::createWithSpriteFile(path));
    return 1;
}

int w_LabelArtFont_initWithSpriteFile(lua_State* L) {
    auto* self = ToScriptObjectAs<CCLabelArtFont>(L, 1);
    if (!self) return 0;
    const char* path = StringArgument(L, 2);
    // This call answers with a boolean, so a bad path gives false plus a log line, while a failed
    // load gives the false of initWithSpriteFile with no line from here. A dead label gives no
    // value, which a script condition also takes as false.
    if (!path || !*path) return RefuseFalse(L, "CCLabelArtFont:initWithSpriteFile", "expected a file path");
    lua_pushboolean(L, self->initWithSpriteFile(path));
    return 1;
}

int w_LabelArtFont_AddContent(lua_State* L) {
    return AddContent<CCLabelArtFont>(L, "CCLabelArtFont:AddContent");
}

int w_LabelArtFont_SetHorzSpace(lua_State* L) {
    auto* self = ToScriptObjectAs<CCLabelArtFont>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCLabelArtFont:SetHorzSpace", "expected a number");
    self->SetHorzSpace(IntArgument(L, 2, 0));
    return 0;
}

int w_LabelArtFont_SetAlignType(lua_State* L) {
    auto* self = ToScriptObjectAs<CCLabelArtFont>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCLabelArtFont:SetAlignType", "expected 0, 1 or 2");
    self->SetAlignType(IntArgument(L, 2, 2));
    return 0;
}

int w_LabelArtFont_getQuadCount(lua_State* L) {
    auto* self = ToScriptObjectAs<CCLabelArtFont>(L, 1);
    if (!self) return 0;
    lua_pushinteger(L, self->getQuadCount());
    return 1;
}

int w_ArtFontBatchNode_createWithSpriteFile(lua_State* L) {
    const char* path = StringArgument(L, FirstArgument(L));
    if (!path || !*path) return RefuseNil(L, "CCArtFontBatchNode:createWithSpriteFile", "expected a file path");
    PushScriptObject(L, CCArtFontBatchNode::createWithSpriteFile(path));
    return 1;
}

// b:addChild(label[, z[, tag]]): the batch itself reports a nil child or one that is no label.
int w_ArtFontBatchNode_addChild(lua_State* L) {
    auto* self = ToScriptObjectAs<CCArtFontBatchNode>(L, 1);
    if (!self) return 0;
    auto* child = ToScriptObjectAs<eng::Node>(L, 2);
    // A null child has two meanings here. Nil or nothing at 2 goes on to the batch, which reports
    // it; a dead handle or an object that is no node is refused at this point.
    if (!child && !lua_isnoneornil(L, 2)) return RefuseNil(L, "CCArtFontBatchNode:addChild", "expected a node");
    // A batch added to itself is ignored without a log line, since a node cannot be its own
    // parent.
    if (child == self) return 0;
    self->addChild(child, IntArgument(L, 3, 0), IntArgument(L, 4, -1));
    return 0;
}

int w_SpecialFont_create(lua_State* L) {
    PushScriptObject(L, CCSpriteSpecialFont::create());
    return 1;
}

int w_SpecialFont_AddContent(lua_State* L) {
    return AddContent<CCSpriteSpecialFont>(L, "CCSpriteSpecialFont:AddContent");
}

int w_SpecialFont_SetVerticalAlign(lua_State* L) {
    auto* self = ToScriptObjectAs<CCSpriteSpecialFont>(L, 1);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCSpriteSpecialFont:SetVerticalAlign", "expected 0, 1 or 2");
    self->SetVerticalAlign(IntArgument(L, 2, 0));
    return 0;
}

// s:RegisterTo(target, path, x, y[, action])
int w_SpecialFont_RegisterTo(lua_State* L) {
    auto* self = ToScriptObjectAs<CCSpriteSpecialFont>(L, 1);
    if (!self) return 0;
    auto* target = ToScriptObjectAs<eng::Node>(L, 2);
    const char* path = StringArgument(L, 3);
    // Null both for no action and for a value that is no live action; the test below tells them
    // apart by looking at index 6 again.
    auto* action = ToScriptObjectAs<eng::NodeAction>(L, 6);
    // The arguments are read first and judged together, so a refused call registers nothing. An
    // action that died before the call is refused, not left out.
    if (!target || !path || !*path || !IsNumberArgument(L, 4) || !IsNumberArgument(L, 5) ||
        (!action && !lua_isnoneornil(L, 6)))
        return RefuseNil(L, "CCSpriteSpecialFont:RegisterTo", "expected (target, path, x, y[, action])");
    self->RegisterTo(target, path, static_cast<float>(lua_tonumber(L, 4)), static_cast<float>(lua_tonumber(L, 5)),
                     action);
    return 0;
}

int w_SpecialFont_OnTimeOut(lua_State* L) {
    if (auto* self = ToScriptObjectAs<CCSpriteSpecialFont>(L, 1)) self->OnTimeOut();
    return 0;
}

}  // namespace

void OpenTextBinding(lua_State* L) {
    // The type names are declared before the classes that use them. Sprite and SpriteBatchNode,
    // the bases below, are declared in OpenSpriteBinding instead.
    for (const char* type : {"TextLabel", "CCLabelArtFont", "CCArtFontBatchNode", "CCSpriteSpecialFont"})
        tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    // A null module name selects the global table, so scripts see the classes as globals; the
    // tolua_endmodule at the end takes that table off the stack again.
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
    RegisterClass(L, "CCLabelArtFont", "Sprite",
                  {{"createWithSpriteFile", w_LabelArtFont_createWithSpriteFile},
                   {"initWithSpriteFile", w_LabelArtFont_initWithSpriteFile},
                   {"AddContent", w_LabelArtFont_AddContent},
                   {"SetHorzSpace", w_LabelArtFont_SetHorzSpace},
                   {"SetAlignType", w_LabelArtFont_SetAlignType},
                   {"getQuadCount", w_LabelArtFont_getQuadCount}});
    // Registered on the class itself, addChild is found before one of the same name in a base
    // class.
    RegisterClass(L, "CCArtFontBatchNode", "SpriteBatchNode",
                  {{"createWithSpriteFile", w_ArtFontBatchNode_createWithSpriteFile},
                   {"addChild", w_ArtFontBatchNode_addChild}});
    RegisterClass(L, "CCSpriteSpecialFont", "SpriteBatchNode",
                  {{"create", w_SpecialFont_create},
                   {"AddContent", w_SpecialFont_AddContent},
                   {"SetVerticalAlign", w_SpecialFont_SetVerticalAlign},
                   {"RegisterTo", w_SpecialFont_RegisterTo},
                   {"OnTimeOut", w_SpecialFont_OnTimeOut}});
    tolua_endmodule(L);
}

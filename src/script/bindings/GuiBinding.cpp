// The GUI module for scripts: the language table (CCLanguageManager) and
// glyph-cache labels (CCLabelFTC). Both call forms work (Class:f and Class.f);
// a bad argument gives nil (false where the call returns a boolean) and one
// level-3 line instead of a script error.
#include <string>

#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "script/bindings/TextArguments.h"
#include "text/CCLabelFTC.h"
#include "text/CCLanguageManager.h"

namespace {

// Exposes the language table and the glyph-cache labels to Lua. The language functions ignore slot
// 1 and go to the shared manager, while the label functions resolve slot 1 to a label and return
// no values if it is something else. Strings are carried with their length where the content
// matters, so embedded zero bytes survive. Bad arguments go through RefuseNil or RefuseFalse,
// which supply both the script's result and the log line. This constant names the manager's type
// both when it is registered and when it is pushed, and the two must agree.
constexpr const char* kManagerType = "CCLanguageManager";

// An optional boolean: the fallback when absent or nil.
bool FlagArgument(lua_State* L, int index, bool fallback) {
    // lua_toboolean alone would read a missing argument as false, which is wrong for flags that
    // default to true. With a fallback of true, nothing or nil gives true, false gives false, and
    // the number 0 gives true.
    return lua_isnoneornil(L, index) ? fallback : lua_toboolean(L, index) != 0;
}

// --- CCLanguageManager ---

int w_LanguageManager_sharedInstance(lua_State* L) {
    // The manager is pushed as a bare typed pointer, not through PushScriptObject.
    tolua_pushusertype(L, CCLanguageManager::sharedInstance(), kManagerType);
    return 1;
}

// Methods are called on the manager (or the class table); the singleton answers either way.
CCLanguageManager* Manager() {
    // Since slot 1 is never looked at, the wrappers work for an instance and for the class table
    // alike. Their arguments are still read from slot 2 onward, so a dot call has to fill slot 1
    // with something.
    return CCLanguageManager::sharedInstance();
}

// lm:loadLanguageFile(path, f) -> boolean; f (a function or nil) gets true or false once.
int w_LanguageManager_loadLanguageFile(lua_State* L) {
    const char* call = "CCLanguageManager:loadLanguageFile";
    const char* path = StringArgument(L, 2);
    int handler = 0;
    if (!lua_isnoneornil(L, 3)) {
        // The type of f is tested before a reference is made, so this exit has nothing to release.
        if (!lua_isfunction(L, 3)) return RefuseFalse(L, call, "f must be a function or nil");
        // From here on the reference keeps the function alive in the registry, and each early
        // return has to release it.
        handler = ScriptRefFunction(L, 3);
    }
    // A nil or missing path is allowed and reaches the manager as a null pointer; only a value of
    // another type is refused.
    if (!lua_isnoneornil(L, 2) && !path) {
        // Without this release, the refused call would leave the function referenced for good,
        // since the manager never learns its id.
        if (handler) ScriptRemoveFunctionById(L, handler);
        return RefuseFalse(L, call, "path must be a string");
    }
    // A handler of 0 means no function was given. The id now goes to the manager, and this wrapper
    // does not release it afterwards.
    lua_pushboolean(L, Manager()->loadLanguageFile(path, handler));
    return 1;
}

int w_LanguageManager_isLoaded(lua_State* L) {
    lua_pushboolean(L, Manager()->isLoaded());
    return 1;
}

int w_LanguageManager_getStringByKey(lua_State* L) {
    size_t length = 0;
    const char* key = StringArgument(L, 2, &length);
    if (!key) return RefuseNil(L, "CCLanguageManager:getStringByKey", "key must be a string");
    // The key is built from pointer and length, so a key containing a zero byte is looked up whole
    // and not cut short.
    const std::string* text = Manager()->getStringByKey(std::string(key, length));
    // A null result means the key was not found and becomes nil, so a script can supply its own
    // default text.
    if (!text) {
        lua_pushnil(L);
    } else {
        lua_pushlstring(L, text->data(), text->size());
    }
    return 1;
}

int w_LanguageManager_updateStringForKey(lua_State* L) {
    size_t keyLength = 0, textLength = 0;
    const char* key = StringArgument(L, 2, &keyLength);
    const char* text = StringArgument(L, 3, &textLength);
    // Both strings are checked before the table is touched, so a bad call changes nothing. A
    // successful call returns no value.
    if (!key || !text) return RefuseNil(L, "CCLanguageManager:updateStringForKey", "key and text must be strings");
    Manager()->updateStringForKey(std::string(key, keyLength), std::string(text, textLength));
    return 0;
}

int w_LanguageManager_SyncLoadLanguageFile(lua_State* L) {
    const char* path = StringArgument(L, 2);
    // A path is required here, whereas loadLanguageFile lets nil through. There is no handler
    // either: the boolean is the only result.
    if (!path) return RefuseFalse(L, "CCLanguageManager:SyncLoadLanguageFile", "path must be a string");
    lua_pushboolean(L, Manager()->SyncLoadLanguageFile(path));
    return 1;
}

int w_LanguageManager_getFileContentString(lua_State* L) {
    // The local string keeps the text alive until lua_pushlstring has made Lua's own copy.
    const std::string text = Manager()->getFileContentString();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// --- CCLabelFTC ---

CCLabelFTC* Label(lua_State* L) {
    // Gives null when slot 1 is not a label. Every method below tests for that before it uses the
    // object.
    return ToScriptObjectAs<CCLabelFTC>(L, 1);
}

// CCLabelFTC:create(text, fontName, fontSize)
int w_LabelFTC_create(lua_State* L) {
    const int first = FirstArgument(L);
    size_t length = 0;
    const char* text = StringArgument(L, first, &length);
    const char* font = StringArgument(L, first + 1);
    // One message covers all three arguments, so a wrong type anywhere is refused before a label
    // is created.
    if (!text || !font || !IsNumberArgument(L, first + 2))
        return RefuseNil(L, "CCLabelFTC:create", "expected (text, fontName, fontSize)");
    const double size = lua_tonumber(L, first + 2);
    // Written as a negated range so that NaN is refused too: each comparison with NaN is false, so
    // the negation is true. A size of 0.5 passes, while 0 and 4096 do not.
    if (!(size > 0 && size < 4096)) return RefuseNil(L, "CCLabelFTC:create", "fontSize must be in (0, 4096)");
    PushScriptObject(L, CCLabelFTC::create(std::string(text, length), font, static_cast<float>(size)));
    return 1;
}

int w_LabelFTC_setString(lua_State* L) {
    CCLabelFTC* self = Label(L);
    size_t length = 0;
    const char* text = StringArgument(L, 2, &length);
    // The object is tested before the text, so the refusal line appears only for a real label
    // given a bad string.
    if (!self) return 0;
    if (!text) return RefuseNil(L, "CCLabelFTC:setString", "expected a string");
    self->setString(std::string(text, length));
    return 0;
}

int w_LabelFTC_getString(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    // Pushes by size, so text stored with embedded zero bytes comes back complete.
    lua_pushlstring(L, self->getString().data(), self->getString().size());
    return 1;
}

int w_LabelFTC_setFontName(lua_State* L) {
    CCLabelFTC* self = Label(L);
    const char* name = StringArgument(L, 2);
    if (!self) return 0;
    if (!name) return RefuseNil(L, "CCLabelFTC:setFontName", "expected a font name");
    // The third argument defaults to true. Pass false to hand the label an explicit false, for
    // example when several properties are set in a row.
    self->setFontName(name, FlagArgument(L, 3, true));
    return 0;
}

int w_LabelFTC_setFontSize(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    // A missing or non-numeric size becomes 0, which the range test below rejects. One check and
    // one message thus handle both a wrong type and a wrong value.
    const double size = IsNumberArgument(L, 2) ? lua_tonumber(L, 2) : 0;
    if (!(size > 0 && size < 4096)) return RefuseNil(L, "CCLabelFTC:setFontSize", "size must be in (0, 4096)");
    self->setFontSize(static_cast<float>(size), FlagArgument(L, 3, true));
    return 0;
}

int w_LabelFTC_getFontName(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    // Pushed as a C string, so the name ends at its first zero byte, unlike the text from
    // getString.
    lua_pushstring(L, self->getFontName().c_str());
    return 1;
}

int w_LabelFTC_getFontSize(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    lua_pushnumber(L, self->getFontSize());
    return 1;
}

int w_LabelFTC_setFontFillColor(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    // ColourArguments has to pass before ColourArgument reads the same slots, 2 to 4 for r, g and
    // b.
    if (!ColourArguments(L, 2)) return RefuseNil(L, "CCLabelFTC:setFontFillColor", "expected (r, g, b)");
    self->setFontFillColor(ColourArgument(L, 2));
    return 0;
}

int w_LabelFTC_setHorizontalAlignment(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    // Refuses a missing or non-numeric argument, leaving the alignment as it was.
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCLabelFTC:setHorizontalAlignment", "expected 0, 1 or 2");
    self->setHorizontalAlignment(IntArgument(L, 2, 1));
    return 0;
}

int w_LabelFTC_setVerticalAlignment(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseNil(L, "CCLabelFTC:setVerticalAlignment", "expected 0, 1 or 2");
    self->setVerticalAlignment(IntArgument(L, 2, 0));
    return 0;
}

// l:enableShadow(r, g, b, size, opacity[, update = true])
int w_LabelFTC_enableShadow(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    // The colour fills slots 2 to 4, so the size is in slot 5, the opacity in 6 and the optional
    // update flag in 7. A new parameter in between would shift all the later indexes.
    if (!ColourArguments(L, 2) || !IsNumberArgument(L, 5) || !IsNumberArgument(L, 6))
        return RefuseNil(L, "CCLabelFTC:enableShadow", "expected (r, g, b, size, opacity[, update])");
    self->enableShadow(ColourArgument(L, 2), static_cast<float>(lua_tonumber(L, 5)), static_cast<float>(lua_tonumber(L, 6)),
                       FlagArgument(L, 7, true));
    return 0;
}

int w_LabelFTC_disableShadow(lua_State* L) {
    if (CCLabelFTC* self = Label(L)) self->disableShadow();
    return 0;
}

// l:enableStroke(r, g, b, size[, update = true])
int w_LabelFTC_enableStroke(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    // There is no opacity here, so the update flag sits in slot 6, one lower than in enableShadow.
    if (!ColourArguments(L, 2) || !IsNumberArgument(L, 5))
        return RefuseNil(L, "CCLabelFTC:enableStroke", "expected (r, g, b, size[, update])");
    self->enableStroke(ColourArgument(L, 2), static_cast<float>(lua_tonumber(L, 5)), FlagArgument(L, 6, true));
    return 0;
}

int w_LabelFTC_disableStroke(lua_State* L) {
    if (CCLabelFTC* self = Label(L)) self->disableStroke();
    return 0;
}

int w_LabelFTC_isStringEmpty(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    // Returns a real boolean for a label; a wrong object gives no value, which a script's if also
    // treats as false.
    lua_pushboolean(L, self->isStringEmpty());
    return 1;
}

int w_LabelFTC_isInAtlas(lua_State* L) {
    CCLabelFTC* self = Label(L);
    if (!self) return 0;
    lua_pushboolean(L, self->isInAtlas());
    return 1;
}

}  // namespace

void OpenGuiBinding(lua_State* L) {
    // Both type names are declared before the classes are filled in. The null module name below
    // makes the classes globals.
    tolua_usertype(L, kManagerType);
    tolua_usertype(L, "CCLabelFTC");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, kManagerType, "",
                  {{"sharedInstance", w_LanguageManager_sharedInstance},
                   {"loadLanguageFile", w_LanguageManager_loadLanguageFile},
                   {"isLoaded", w_LanguageManager_isLoaded},
                   {"getStringByKey", w_LanguageManager_getStringByKey},
                   {"updateStringForKey", w_LanguageManager_updateStringForKey},
                   {"SyncLoadLanguageFile", w_LanguageManager_SyncLoadLanguageFile},
                   {"getFileContentString", w_LanguageManager_getFileContentString}});
    // Node is the base class, so scripts can also call the methods registered for Node on a label.
    RegisterClass(L, "CCLabelFTC", "Node",
                  {{"create", w_LabelFTC_create},
                   {"setString", w_LabelFTC_setString},
                   {"getString", w_LabelFTC_getString},
                   {"setFontName", w_LabelFTC_setFontName},
                   {"setFontSize", w_LabelFTC_setFontSize},
                   {"getFontName", w_LabelFTC_getFontName},
                   {"getFontSize", w_LabelFTC_getFontSize},
                   {"setFontFillColor", w_LabelFTC_setFontFillColor},
                   {"setHorizontalAlignment", w_LabelFTC_setHorizontalAlignment},
                   {"setVerticalAlignment", w_LabelFTC_setVerticalAlignment},
                   {"enableShadow", w_LabelFTC_enableShadow},
                   {"disableShadow", w_LabelFTC_disableShadow},
                   {"enableStroke", w_LabelFTC_enableStroke},
                   {"disableStroke", w_LabelFTC_disableStroke},
                   {"isStringEmpty", w_LabelFTC_isStringEmpty},
                   {"isInAtlas", w_LabelFTC_isInAtlas}});
    tolua_endmodule(L);
}

// The system module: what scripts may ask of the application, object handle
// checks, UTF-8 text helpers and the wall clock.
#include <ctime>
#include <string>

#include "app/AppControl.h"
#include "script/ScriptObjects.h"
#include "script/Utf8Text.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

int w_ReconnectPlatfrom(lua_State* L) {
    if (AppControl* app = AppControl::Get()) app->ReconnectPlatfrom(lua_toboolean(L, 1) != 0);
    return 0;
}

int w_ExitGame(lua_State*) {
    if (AppControl* app = AppControl::Get()) app->ExitGame();
    return 0;
}

int w_SendLuaCmd(lua_State* L) {
    AppControl* app = AppControl::Get();
    const char* text = StringArgument(L, 1);
    if (app && text) app->SendLuaCmd(text);
    return 0;
}

int w_DisableAutoConnect(lua_State*) {
    if (AppControl* app = AppControl::Get()) app->DisableAutoConnect();
    return 0;
}

// IsCCObjValid(h): true while the object behind the handle lives.
int w_IsCCObjValid(lua_State* L) {
    lua_pushboolean(L, IsScriptObjectValid(L, 1));
    return 1;
}

// get_sub_utf_str(s, start, count): count characters from the start-th, counting from 1.
int w_get_sub_utf_str(lua_State* L) {
    size_t length = 0;
    const char* text = StringArgument(L, 1, &length);
    if (!text) {
        lua_pushliteral(L, "");
        return 1;
    }
    const std::string cut = Utf8Substring(std::string_view(text, length), IntArgument(L, 2, 1), IntArgument(L, 3, 0));
    lua_pushlstring(L, cut.data(), cut.size());
    return 1;
}

// cc_utf8_strlen(s): the number of UTF-8 characters; 0 for a non-string.
int w_cc_utf8_strlen(lua_State* L) {
    size_t length = 0;
    const char* text = StringArgument(L, 1, &length);
    lua_pushnumber(L, text ? static_cast<lua_Number>(Utf8Length(std::string_view(text, length))) : 0);
    return 1;
}

// CCTime.curTimeSecond(): whole seconds since 1970.
int w_CCTime_curTimeSecond(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(std::time(nullptr)));
    return 1;
}

}  // namespace

void OpenSystemBinding(lua_State* L) {
    tolua_usertype(L, "CCTime");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CCTime", "CCTime", "", nullptr);
    tolua_beginmodule(L, "CCTime");
    tolua_function(L, "curTimeSecond", w_CCTime_curTimeSecond);
    tolua_endmodule(L);
    tolua_function(L, "ReconnectPlatfrom", w_ReconnectPlatfrom);
    tolua_function(L, "ExitGame", w_ExitGame);
    tolua_function(L, "SendLuaCmd", w_SendLuaCmd);
    tolua_function(L, "DisableAutoConnect", w_DisableAutoConnect);
    tolua_function(L, "IsCCObjValid", w_IsCCObjValid);
    tolua_function(L, "get_sub_utf_str", w_get_sub_utf_str);
    tolua_function(L, "cc_utf8_strlen", w_cc_utf8_strlen);
    tolua_endmodule(L);
}

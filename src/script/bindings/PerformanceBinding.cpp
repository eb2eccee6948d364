// The quality level for scripts: the system module's globals GetClientSCLevel,
// IgnoreSCLevelFTS, ResetSCLevel, StopSCLevel, ResumeSCLevel and the SC_*
// constants, and the utility module's PerformanceModule class.
#include <string>

#include "diag/PerformanceModule.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

PerformanceModule* Module() { return PerformanceModule::sharePerformance(); }

int w_GetClientSCLevel(lua_State* L) {
    lua_pushnumber(L, Module()->GetSCLevel());
    return 1;
}

int w_IgnoreSCLevelFTS(lua_State*) {
    Module()->IgnoreSCLevelFTS();
    return 0;
}

int w_ResetSCLevel(lua_State*) {
    Module()->ResetSCLevel();
    return 0;
}

int w_StopSCLevel(lua_State*) {
    Module()->StopSCLevel();
    return 0;
}

int w_ResumeSCLevel(lua_State*) {
    Module()->ResumeSCLevel();
    return 0;
}

int w_sharePerformance(lua_State* L) {
    tolua_pushusertype(L, Module(), "PerformanceModule");
    return 1;
}

// The methods act on the shared module whatever they are called on (the module,
// the class table or nothing): the name is the first argument that is a string.
const char* NameArgument(lua_State* L) {
    const char* name = StringArgument(L, 1);
    return name ? name : StringArgument(L, 2);
}

int w_StartSimpleTimer(lua_State* L) {
    if (const char* name = NameArgument(L)) Module()->StartSimpleTimer(name);
    return 0;
}

int w_StopSimpleTimer(lua_State* L) {
    const char* name = NameArgument(L);
    lua_pushnumber(L, name ? static_cast<lua_Number>(Module()->StopSimpleTimer(name)) : -1);
    return 1;
}

int w_StartLuaMarkTime(lua_State* L) {
    Module()->StartLuaMarkTime(NameArgument(L));
    return 0;
}

int w_EndLuaMarkTime(lua_State* L) {
    Module()->EndLuaMarkTime(NameArgument(L));
    return 0;
}

}  // namespace

void OpenPerformanceBinding(lua_State* L) {
    tolua_usertype(L, "PerformanceModule");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_constant(L, "SC_HIGH", SC_HIGH);
    tolua_constant(L, "SC_LOW", SC_LOW);
    tolua_constant(L, "SC_VERY_LOW", SC_VERY_LOW);
    tolua_function(L, "GetClientSCLevel", w_GetClientSCLevel);
    tolua_function(L, "IgnoreSCLevelFTS", w_IgnoreSCLevelFTS);
    tolua_function(L, "ResetSCLevel", w_ResetSCLevel);
    tolua_function(L, "StopSCLevel", w_StopSCLevel);
    tolua_function(L, "ResumeSCLevel", w_ResumeSCLevel);
    tolua_cclass(L, "PerformanceModule", "PerformanceModule", "", nullptr);
    tolua_beginmodule(L, "PerformanceModule");
    tolua_function(L, "sharePerformance", w_sharePerformance);
    tolua_function(L, "StartLuaMarkTime", w_StartLuaMarkTime);
    tolua_function(L, "EndLuaMarkTime", w_EndLuaMarkTime);
    tolua_function(L, "StartSimpleTimer", w_StartSimpleTimer);
    tolua_function(L, "StopSimpleTimer", w_StopSimpleTimer);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

#pragma once
// Argument checks shared by the text bindings: a refused call logs one level-3
// line naming the call and gives its failure value; colours are three numbers.
#include <algorithm>
#include <cstdio>

#include "eng/DrawTypes.h"
#include "script/ScriptLog.h"
#include "script/bindings/BindingHelpers.h"

inline void LogBadArgument(const char* call, const char* detail) {
    char line[256];
    std::snprintf(line, sizeof line, "%s bad argument: %s", call, detail);
    ScriptLogLine(3, line);
}

// Logs and returns nil.
inline int RefuseNil(lua_State* L, const char* call, const char* detail) {
    LogBadArgument(call, detail);
    lua_pushnil(L);
    return 1;
}

// Logs and returns false, for calls that return a boolean.
inline int RefuseFalse(lua_State* L, const char* call, const char* detail) {
    LogBadArgument(call, detail);
    lua_pushboolean(L, 0);
    return 1;
}

// r, g, b at index .. index + 2, each a number.
inline bool ColourArguments(lua_State* L, int index) {
    return IsNumberArgument(L, index) && IsNumberArgument(L, index + 1) && IsNumberArgument(L, index + 2);
}

// The colour at index, each component clamped to 0-255.
inline eng::Color3B ColourArgument(lua_State* L, int index) {
    auto component = [L](int at) { return static_cast<uint8_t>(std::clamp(IntArgument(L, at, 0), 0, 255)); };
    return eng::Color3B{component(index), component(index + 1), component(index + 2)};
}

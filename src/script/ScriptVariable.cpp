// Reading and writing nested script values by key path ("ss>i", "ConfigTable", "fps", &fps).
#include <cstdio>
#include <cstring>

#include "script/LuaHeaders.h"
#include "script/ScriptFormat.h"
#include "script/ScriptHost.h"
#include "script/ScriptLog.h"

namespace {

bool IsKeyLetter(char c) { return c == 's' || c == 'i'; }

// Compares up to the terminating zero, so "s#" passes but "ii" or "i>" does not.
bool IsValueLetter(const char* p) {
    switch (p[0]) {
    case 'i': case 'I': case 'l': case 'L': case 'd': case 'b':
        return p[1] == 0;
    case 's':
        return p[1] == 0 || (p[1] == '#' && p[2] == 0);
    default:
        return false;
    }
}

// Well-formed: one or more keys beginning with "s", ">" and one value letter.
// Returns the number of keys, or 0 when malformed.
int CountPathKeys(const char* format) {
    if (!format || format[0] != 's') return 0;
    int keys = 0;
    const char* p = format;
    // For "ss>i" this stops at ">" with two keys counted, leaving "i" as the value letter.
    for (; *p && *p != '>'; ++p, ++keys) {
        if (!IsKeyLetter(*p)) return 0;
    }
    if (*p != '>' || !IsValueLetter(p + 1)) return 0;
    return keys;
}

// Takes the va_list by pointer so that each key read advances the caller's list, leaving it at the
// value argument after the last key. A null string key becomes the empty string.
void PushKey(lua_State* L, char letter, va_list* args) {
    if (letter == 's') {
        const char* key = va_arg(*args, const char*);
        lua_pushstring(L, key ? key : "");
    } else {
        lua_pushinteger(L, va_arg(*args, int));
    }
}

void LogFormatError(const char* prefix, const char* format) {
    char text[512];
    std::snprintf(text, sizeof text, "%s[%s]", prefix, format ? format : "");
    ScriptLogLine(4, text);
}

}  // namespace

int ScriptHost::getLuaVariable(const char* format, ...) {
    if (!Usable("getLuaVariable")) return 1;
    const int keys = CountPathKeys(format);
    if (keys == 0) {
        LogFormatError("GetGlobal Format Error!", format);
        return 1;
    }
    lua_State* L = state_;
    const int top = lua_gettop(L);
    va_list args;
    va_start(args, format);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    bool walked = true;
    // Each pass swaps the table on top for the value under the next key, so one slot is in use
    // between passes. Lookups are raw and run no __index. A missing table shows up as nil on the
    // following pass, while a missing last value is left to StoreFormatValue.
    for (int i = 0; i < keys; ++i) {
        if (!lua_istable(L, -1)) {
            walked = false;
            break;
        }
        PushKey(L, format[i], &args);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    int result = 1;
    if (!walked) {
        LogFormatError("GetGlobal Format Error!", format);
    } else {
        const char* letter = format + keys + 1;
        // Affects only the log text, not the result.
        const bool numeric = *letter != 's' && *letter != 'b';
        if (StoreFormatValue(L, -1, letter, &args) == StoreStatus::Ok) {
            result = 0;
        } else {
            LogFormatError(numeric ? "GetGlobal/GetGlobal Format Error!" : "GetGlobal Format Error!", format);
        }
    }
    va_end(args);
    lua_settop(L, top);
    return result;
}

int ScriptHost::setLuaVariable(const char* format, ...) {
    if (!Usable("setLuaVariable")) return 1;
    const int keys = CountPathKeys(format);
    if (keys == 0) {
        LUA_ERROR("SetGlobal Format Error![%s]", format ? format : "");
        return 1;
    }
    lua_State* L = state_;
    const int top = lua_gettop(L);
    va_list args;
    va_start(args, format);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // Stops before the last key, which is the one written; "s>i" skips the loop and writes
    // straight into the globals.
    for (int i = 0; i < keys - 1; ++i) {
        PushKey(L, format[i], &args);  // parent key
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);             // parent key value
        // A number or string found here is also replaced by a new table, and its old value is
        // lost.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);      // parent key table key table
            lua_rawset(L, -5);
        }
        // Both branches arrive with parent, key, table, so these drop the key and then the parent.
        lua_remove(L, -2);
        lua_remove(L, -2);             // table
    }
    PushKey(L, format[keys - 1], &args);
    const char* letter = format + keys + 1;
    PushFormatValue(L, letter, &args);
    lua_rawset(L, -3);
    va_end(args);
    lua_settop(L, top);
    return 0;
}

#pragma once
// The argument-format language of native-to-script calls: one letter per
// argument, then ">" and one letter per result (see ScriptHost.h). Inline:
// these run on every callback, in the same unit as the call itself.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "eng/Node.h"
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "script/ScriptObjects.h"
#include "util/NumberConvert.h"

enum class StoreStatus { Ok, WrongType, UnknownLetter };

inline bool IsHashLetter(const char* letter) { return letter[0] == 's' && letter[1] == '#'; }

// Pushes one value by the letter at *letter ("i" "I" "l" "L" "d" "b" "s" "s#"),
// advancing *letter past it; false for any other letter (nothing taken or pushed).
inline bool PushFormatValue(lua_State* L, const char*& letter, va_list* args) {
    switch (*letter) {
    case 'i':
        lua_pushnumber(L, va_arg(*args, int32_t));
        break;
    case 'I':
        lua_pushnumber(L, va_arg(*args, uint32_t));
        break;
    case 'l':
        lua_pushnumber(L, static_cast<lua_Number>(va_arg(*args, int64_t)));
        break;
    case 'L':
        lua_pushnumber(L, static_cast<lua_Number>(va_arg(*args, uint64_t)));
        break;
    case 'd':
        lua_pushnumber(L, va_arg(*args, double));
        break;
    case 'b':
        lua_pushboolean(L, va_arg(*args, int) != 0);
        break;
    case 's':
        if (IsHashLetter(letter)) {
            const char* text = va_arg(*args, const char*);
            int length = va_arg(*args, int);
            if (!text || length < 0) length = 0;
            lua_pushlstring(L, text ? text : "", static_cast<size_t>(length));
            ++letter;
        } else {
            const char* text = va_arg(*args, const char*);
            if (text) lua_pushstring(L, text);
            else lua_pushnil(L);
        }
        break;
    default:
        return false;
    }
    ++letter;
    return true;
}

// Pushes the arguments named by format up to ">" or its end, taking the values
// from args; advances format to that point and returns how many were pushed.
// objects enables "n", "o" and "u". Unknown letters are reported and skipped.
inline int PushFormatArguments(lua_State* L, const char* label, const char*& format, va_list* args, bool objects) {
    int pushed = 0;
    while (*format && *format != '>') {
        if (PushFormatValue(L, format, args)) {
            ++pushed;
            continue;
        }
        if (objects && *format == 'n') {
            PushScriptObject(L, va_arg(*args, eng::Node*));
        } else if (objects && *format == 'o') {
            PushScriptObjectAs(L, va_arg(*args, eng::Ref*), "Ref");
        } else if (objects && *format == 'u') {
            const ScriptUserValue* value = va_arg(*args, const ScriptUserValue*);
            if (value && value->object && value->typeName) {
                tolua_pushusertype(L, value->object, value->typeName);
            } else {
                lua_pushnil(L);
            }
        } else {
            char letter[2] = {*format, 0};
            LUA_ERROR("CallFunction[%s] args_fmt error: %s", label, letter);
            ++format;
            continue;
        }
        ++format;
        ++pushed;
    }
    return pushed;
}

// Number of result slots named after ">" ("s#" is one slot); format points at ">" or the end.
inline int CountFormatResults(const char* format) {
    if (*format != '>') return 0;
    int count = 0;
    for (const char* p = format + 1; *p; ++p) {
        if (IsHashLetter(p)) ++p;
        ++count;
    }
    return count;
}

// Converts the value at index by the letter at *letter ("s#" included) into the
// destination taken from args, advancing *letter past it. Destinations are
// always taken, so later letters stay aligned.
inline StoreStatus StoreFormatValue(lua_State* L, int index, const char*& letter, va_list* args) {
    const int type = lua_type(L, index);
    const bool number = type == LUA_TNUMBER;
    const double value = number ? lua_tonumber(L, index) : 0;
    StoreStatus status = StoreStatus::Ok;
    switch (*letter) {
    case 'i': {
        auto* out = va_arg(*args, int32_t*);
        if (!number) status = StoreStatus::WrongType;
        else if (out) *out = NumberToInt32(value);
        break;
    }
    case 'I': {
        auto* out = va_arg(*args, uint32_t*);
        if (!number) status = StoreStatus::WrongType;
        else if (out) *out = NumberToUInt32(value);
        break;
    }
    case 'l': {
        auto* out = va_arg(*args, int64_t*);
        if (!number) status = StoreStatus::WrongType;
        else if (out) *out = NumberToInt64(value);
        break;
    }
    case 'L': {
        auto* out = va_arg(*args, uint64_t*);
        if (!number) status = StoreStatus::WrongType;
        else if (out) *out = NumberToUInt64(value);
        break;
    }
    case 'd': {
        auto* out = va_arg(*args, double*);
        if (!number) status = StoreStatus::WrongType;
        else if (out) *out = value;
        break;
    }
    case 'b': {
        auto* out = va_arg(*args, bool*);
        if (type != LUA_TBOOLEAN) status = StoreStatus::WrongType;
        else if (out) *out = lua_toboolean(L, index) != 0;
        break;
    }
    case 's': {
        if (IsHashLetter(letter)) {
            char* buffer = va_arg(*args, char*);
            size_t* capacity = va_arg(*args, size_t*);
            ++letter;
            if (type != LUA_TSTRING) {
                status = StoreStatus::WrongType;
                break;
            }
            if (!capacity) break;
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            if (!buffer || *capacity == 0) {
                *capacity = 0;
                break;
            }
            const size_t copied = length < *capacity - 1 ? length : *capacity - 1;
            std::memcpy(buffer, text, copied);
            buffer[copied] = 0;
            *capacity = copied;
        } else {
            auto* out = va_arg(*args, std::string*);
            if (type != LUA_TSTRING) {
                status = StoreStatus::WrongType;
                break;
            }
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            if (out) out->assign(text, length);
        }
        break;
    }
    default:
        status = StoreStatus::UnknownLetter;
        break;
    }
    ++letter;
    return status;
}

// Stores the values at first, first+1, ... into the destinations named after
// ">", taking the destination pointers from args. Wrong types are reported and
// leave their destination unchanged.
inline void StoreFormatResults(lua_State* L, const char* label, const char* format, int first, va_list* args) {
    if (*format != '>') return;
    const char* letter = format + 1;
    for (int index = first; *letter; ++index) {
        const char* start = letter;
        StoreStatus status = StoreFormatValue(L, index, letter, args);
        if (status == StoreStatus::WrongType) {
            LUA_ERROR("CallFunction[%s] result fmt error: %s.", label, format);
        } else if (status == StoreStatus::UnknownLetter) {
            char text[2] = {*start, 0};
            LUA_ERROR("CallFunction[%s] result_fmt error: %s", label, text);
        }
    }
}

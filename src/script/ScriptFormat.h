#pragma once
// The argument-format language of native-to-script calls: one letter per
// argument, then ">" and one letter per result (see ScriptHost.h).
#include <cstdarg>

struct lua_State;

// Pushes the arguments named by format up to ">" or its end, taking the values
// from args; advances format to that point and returns how many were pushed.
// objects enables "n", "o" and "u". Unknown letters are reported and skipped.
int PushFormatArguments(lua_State* L, const char* label, const char*& format, va_list* args, bool objects);
// Number of result slots named after ">" ("s#" is one slot); format points at ">" or the end.
int CountFormatResults(const char* format);
// Stores the values at first, first+1, ... into the destinations named after
// ">", taking the destination pointers from args. Wrong types are reported and
// leave their destination unchanged.
void StoreFormatResults(lua_State* L, const char* label, const char* format, int first, va_list* args);

enum class StoreStatus { Ok, WrongType, UnknownLetter };
// Converts the value at index by the letter at *letter ("s#" included) into the
// destination taken from args, advancing *letter past it. Destinations are
// always taken, so later letters stay aligned.
StoreStatus StoreFormatValue(lua_State* L, int index, const char*& letter, va_list* args);
// Pushes one value by the letter at *letter ("i" "I" "l" "L" "d" "b" "s" "s#"),
// advancing *letter past it; false for any other letter (nothing taken or pushed).
bool PushFormatValue(lua_State* L, const char*& letter, va_list* args);

#pragma once
// Script error reporting: the message handler of protected calls and the
// digest set behind LUA_ERROR's upload-once rule.
#include <cstddef>
#include <string>

struct lua_State;

// Message handler for lua_pcall: reports the error value, then the call stack
// as "    File: %s, Currentline: %d" lines, both through LUA_ERROR; returns the error value.
int ScriptMessageHandler(lua_State* L);
// The value at index as error text: strings and numbers as they are, other
// values as "(error object is a %s value)". The slot at index is replaced by
// the text (so it stays anchored). Never raises.
const char* ScriptErrorText(lua_State* L, int index);
// Distinct error texts seen so far in this process (each was uploaded at most once).
size_t ScriptErrorDigestCount();
// For unit tests: forget every digest seen, so texts upload again.
void ResetScriptErrorDigests();
// The error value of the last error the message handler reported, on one line
// (line breaks and tabs become blanks); empty before the first.
const std::string& LastScriptErrorText();

#pragma once
// The script-package key setting: ConfigTable.Keys.script_package.
#include <cstdint>

struct lua_State;

// The setting when it is a number (taken modulo 2^32), else the default key.
// Reads raw fields only, so no script code runs and nothing is logged.
uint32_t ReadScriptPackageKey(lua_State* L);

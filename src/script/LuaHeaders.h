#pragma once
// LuaJIT's C API and tolua++ (built against LuaJIT's headers; never PUC Lua's).
extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "luajit.h"
#include "lualib.h"
}
#include "tolua++.h"

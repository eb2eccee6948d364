/*
 * Passes the Lua state straight on to OpenScriptRegistry and adds nothing of its own.
 */
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"

void OpenFixupBinding(lua_State* L) { OpenScriptRegistry(L); }

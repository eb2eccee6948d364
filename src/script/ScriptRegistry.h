#pragma once
// Handlers: integer ids for script functions and tables that native objects
// keep instead of script values. Ids grow for the life of the process and are
// never reused, so a stale id finds nothing rather than someone else's function.
struct lua_State;

// Creates the registry tables (done by the script host at start-up; the other
// calls create them on demand too).
void OpenScriptRegistry(lua_State* L);

// Registers the function at index; returns its id, or 0 when the value is not a function.
int ScriptRefFunction(lua_State* L, int index);
// Pushes the function registered under id and returns true; pushes nil and returns false if none.
bool ScriptPushFunctionById(lua_State* L, int id);
// Forgets the function registered under id (no-op for unknown ids).
void ScriptRemoveFunctionById(lua_State* L, int id);

// The same three for tables.
int ScriptRefTable(lua_State* L, int index);
bool ScriptPushTableById(lua_State* L, int id);
void ScriptRemoveTableById(lua_State* L, int id);

#pragma once
// Stopping a script that does not return, from another thread: a watchdog asks,
// and the script raises an error at its next instruction, so its stack is
// reported with file and line like any script error.
#include <string>

struct lua_State;

// Makes the scripts stoppable: the JIT compiler is off for the script state
// (compiled loops never look at hooks). Call before the script host is created;
// off by default.
void SetScriptStopEnabled(bool enabled);
bool IsScriptStopEnabled();

// Any thread: asks the running script to raise "<file>:<line>: <message>" at its
// next instruction. False when no script state is attached.
bool RequestScriptStop(const std::string& message);
// GL thread: withdraws a request that has not fired yet (its frame returned by itself).
void CancelScriptStop();
// "<file>:<line>" where the last requested stop was raised; empty before one was.
std::string ScriptStopLocation();

// The script host's state, attached after it is created and detached before it
// is closed (a request never touches a closed state).
void AttachStoppableState(lua_State* L);
void DetachStoppableState(lua_State* L);

#pragma once
// The script globals the host itself provides: print, loginfo and performinfo.
struct lua_State;

// print(...) does nothing unless the developer print switch is on; then it joins
// its arguments like loginfo and writes "print: <text>" to the script log at level 4
// and to standard output. loginfo(...) writes its arguments, tostring'ed and
// tab-joined, to the script log at level 4 (the log cuts a line past 4095 bytes);
// performinfo(...) joins the same way for the performance module, which ignores it.
void OpenScriptGlobals(lua_State* L);

// The developer print switch; off by default, as on a phone. Set by the shell
// before the scripts load; read at every print call.
void SetScriptPrintEnabled(bool enabled);
bool IsScriptPrintEnabled();

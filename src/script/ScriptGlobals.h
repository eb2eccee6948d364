#pragma once
// The script globals the host itself provides: a silent print, loginfo and performinfo.
struct lua_State;

// print() does nothing; loginfo(...) writes its arguments, tostring'ed and
// tab-joined (1024 bytes at most), to the script log at level 4;
// performinfo(...) joins the same way for the performance module, which ignores it.
void OpenScriptGlobals(lua_State* L);

#pragma once
// A call profiler for script functions: on entry to a Lua function it pushes
// (source, first line, start ms); on the matching return it adds the elapsed
// milliseconds and one call under the key source + line. Nothing starts it in
// the shipped game; it is a developer tool.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct lua_State;
struct lua_Debug;

class LuaProfile {
public:
    struct Entry {
        double milliseconds = 0;
        uint64_t calls = 0;
    };

    void SetState(lua_State* state) { state_ = state; }
    // Clears the table and installs the call and return hooks.
    void Start();
    // Removes the hooks and clears the table. Safe when not started.
    void End();
    bool IsRunning() const { return running_; }
    // Keyed by source text followed by the first line number, e.g. "@main.lua12".
    const std::map<std::string, Entry>& Results() const { return results_; }

private:
    struct Frame {
        std::string source;
        int line;
        double startMs;
    };
    static void Hook(lua_State* L, lua_Debug* ar);
    void OnCall(lua_State* L, lua_Debug* ar);
    void OnReturn(lua_State* L, lua_Debug* ar);

    lua_State* state_ = nullptr;
    bool running_ = false;
    std::vector<Frame> stack_;
    std::map<std::string, Entry> results_;
};

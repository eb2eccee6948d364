#pragma once
// The developer command line: quoted items of the form "--name value".
#include <map>
#include <string>

class ScriptHost;

class CommandLineParser {
public:
    // Reads every quoted item left to right; the first value given for a name
    // wins. Stops at the first item that is not "--name value" and returns false.
    bool ParseCommandLine(const char* text);
    // The value of name, or null when it was not given.
    const char* GetValue(const char* name) const;
    // The script host that receives the options scripts care about (not owned).
    void SetScriptHost(ScriptHost* host) { host_ = host; }
    // Hands a "luapath" value to the script host's module search paths.
    void DispatchCommandLine();

private:
    std::map<std::string, std::string> options_;
    ScriptHost* host_ = nullptr;
};

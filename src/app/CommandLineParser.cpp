/*
 * Collects quoted "--name value" items into a table that callers query by name, and passes the
 * luapath value on to the script host. Parsing and setting the host must both come before
 * DispatchCommandLine.
 */
#include "app/CommandLineParser.h"

#include "script/ScriptHost.h"

bool CommandLineParser::ParseCommandLine(const char* text) {
    if (!text) return true;
    const std::string line(text);
    size_t from = 0;
    while (true) {
        const size_t open = line.find('"', from);
        if (open == std::string::npos) break;
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;  // an unpaired quote ends the search
        const std::string item = line.substr(open + 1, close - open - 1);
        from = close + 1;
        // A malformed item ends parsing with false, but options stored before it remain.
        if (item.compare(0, 2, "--") != 0) return false;
        const size_t blank = item.find(' ');
        if (blank == std::string::npos) return false;
        // For "--devicetype 5" the blank is at 12, so the name is the 10 characters from 2 and the
        // value is "5". Later blanks stay in the value.
        options_.emplace(item.substr(2, blank - 2), item.substr(blank + 1));
    }
    return true;
}

const char* CommandLineParser::GetValue(const char* name) const {
    auto it = options_.find(name);
    return it == options_.end() ? nullptr : it->second.c_str();
}

void CommandLineParser::DispatchCommandLine() {
    const char* luaPath = GetValue("luapath");
    if (host_ && luaPath) host_->AddLuaPath(luaPath);
}

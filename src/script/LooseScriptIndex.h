#pragma once
// What the loose script folders hold, listed once per script (re)load so that
// require can skip the file probe for modules that only the packages have.
// Loose files still win over packages: a name listed is probed as before.
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>

struct lua_State;

class LooseScriptIndex {
public:
    // A folder holding more files than this (or nested deeper) is not listed:
    // its templates are probed as before.
    static constexpr size_t kMaxFiles = 20000;
    static constexpr int kMaxDepth = 16;

    // Forgets every listing; folders are listed again when next asked about.
    void Refresh() { folders_.clear(); }

    // False when the file dir + relative surely did not exist at the last
    // listing of dir ("" is the working folder); true when it may (listed, or
    // the folder is too large to list).
    bool MayExist(const std::string& dir, const std::string& relative);

private:
    // Null when the folder was too large to list.
    using Listing = std::unique_ptr<std::set<std::string>>;
    static Listing List(const std::string& dir);

    std::map<std::string, Listing> folders_;
};

// Puts a searcher in front of the standard loose-file searcher of require
// (package.loaders[2], once per state) that answers "no file" from the index
// without touching the file system, and refreshes the index.
void InstallLooseScriptIndex(lua_State* L, LooseScriptIndex* index);

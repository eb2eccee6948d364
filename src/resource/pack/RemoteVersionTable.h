#pragma once
// The remote versions of one pack, as its version list gives them: a named table
// (hash -> path and version) when the list carries names, else a bare one
// (hash -> version). Not locked: the pack guards it.
#include <map>

#include "resource/PathHashInfo.h"
#include "resource/RealPathInfo.h"

class RemoteVersionReader;

class RemoteVersionTable {
public:
    // Replaces both tables with the contents of a valid reader (the first of equal
    // hashes wins); false, with the tables untouched, for an invalid one. A named
    // record whose path has a ".." component is left out, with a level-1 line.
    bool Fill(const RemoteVersionReader& reader);
    // The version of info: its own entry, else its directory's (parent_hash).
    // Uses the named table when it has entries, else the bare one.
    bool Lookup(const RealPathInfo& info, int& version) const;

    const std::map<PathHashInfo, RealPathInfo>& Named() const { return named_; }
    const std::map<PathHashInfo, int>& Bare() const { return bare_; }
    void Swap(RemoteVersionTable& other) {
        named_.swap(other.named_);
        bare_.swap(other.bare_);
    }

private:
    std::map<PathHashInfo, RealPathInfo> named_;
    std::map<PathHashInfo, int> bare_;
};

#pragma once
// The local version of every file a pack has a file_info row for, mirrored in
// memory so that reads and version lookups need no statement of their own. The
// pack is its database's one writer and changes this only together with the
// rows, under the database lock; it is not locked itself.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "resource/PathHashInfo.h"
#include "resource/pack/DbFileInfo.h"

class LocalVersionCache {
public:
    // Replaces the contents with the given rows.
    void Load(const std::vector<DbFileInfo>& rows);
    // The version of a file with a row; false when it has none.
    bool Find(const PathHashInfo& hash, int& version) const;
    // Records a row just stored.
    void Set(const PathHashInfo& hash, int version) { versions_[hash] = version; }
    size_t Size() const { return versions_.size(); }

private:
    struct HashOfHashes {
        size_t operator()(const PathHashInfo& h) const {
            return size_t(h.hash0) ^ (size_t(h.hash1) << 21) ^ (size_t(h.hash2) << 42);
        }
    };
    std::unordered_map<PathHashInfo, int, HashOfHashes> versions_;
};

/*
 * Mirrors version rows in a hash map that is filled in bulk and then looked up by path hash.
 */
#include "resource/pack/LocalVersionCache.h"

void LocalVersionCache::Load(const std::vector<DbFileInfo>& rows) {
    versions_.clear();
    versions_.reserve(rows.size());
    for (const DbFileInfo& row : rows)
        versions_[row.Hash()] = row.version;
}

bool LocalVersionCache::Find(const PathHashInfo& hash, int& version) const {
    auto found = versions_.find(hash);
    // On a miss, version keeps the caller's value.
    if (found == versions_.end()) return false;
    version = found->second;
    return true;
}

/*
 * Turns a parsed version list into lookup maps and answers version queries from them. Filling
 * picks one of the two maps by whether the list has names, and lookup tries a file's own hash
 * before its directory's.
 */
#include "resource/pack/RemoteVersionTable.h"

#include <type_traits>

#include "resource/PathTool.h"
#include "resource/pack/PackPathGuard.h"
#include "resource/pack/RemoteVersionReader.h"

namespace {

template <typename Table>
bool Find(const Table& table, const PathHashInfo& hash, int& version) {
    auto found = table.find(hash);
    if (found == table.end()) return false;
    // The bare table maps straight to an int and the named one to a record; if constexpr compiles
    // only the matching branch. On a miss version is not touched.
    if constexpr (std::is_same_v<typename Table::mapped_type, int>)
        version = found->second;
    else
        version = found->second.version;
    return true;
}

}  // namespace

bool RemoteVersionTable::Fill(const RemoteVersionReader& reader) {
    if (!reader.IsDataValid()) return false;
    named_.clear();
    bare_.clear();
    if (!reader.IsContainFileName()) {
        for (const RealPathInfo& record : reader.Records())
            bare_.emplace(record.hash, record.version);
        return true;
    }
    for (const RealPathInfo& record : reader.Records()) {
        // The names become download and file paths later.
        if (!IsPackPathSafe(record.path)) continue;
        // emplace keeps an entry already there, so the parent hash is computed just for the record
        // that won.
        auto [entry, inserted] = named_.emplace(record.hash, record);
        if (inserted)
            entry->second.parent_hash = PathTool::GetPathHashInfo(PathTool::GetParentPath(record.path));
    }
    return true;
}

bool RemoteVersionTable::Lookup(const RealPathInfo& info, int& version) const {
    if (!named_.empty()) return Find(named_, info.hash, version) || Find(named_, info.parent_hash, version);
    return Find(bare_, info.hash, version) || Find(bare_, info.parent_hash, version);
}

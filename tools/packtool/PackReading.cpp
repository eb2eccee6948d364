/*
 * Opens a pack database for reading, lists its rows in path order and tests file names by
 * extension.
 */
#include "PackReading.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "resource/pack/Sqlite3Tool.h"

namespace packtool {

PackDbHandle OpenPackForReading(const std::string& path) {
    std::string why;
    PackDbHandle db = Sqlite3Tool::OpenDbForReading(path, why);
    if (!db) std::fprintf(stderr, "packtool: %s: %s\n", path.c_str(), why.c_str());
    return db;
}

std::vector<DbFileInfo> SortedRows(PackDb& db) {
    std::vector<DbFileInfo> rows = Sqlite3Tool::CacheFileList(db);
    std::sort(rows.begin(), rows.end(),
              [](const DbFileInfo& a, const DbFileInfo& b) { return a.file_name < b.file_name; });
    return rows;
}

bool HasExtension(const std::string& path, const char* extension) {
    size_t n = std::strlen(extension);
    // The name must be longer than the extension, so a bare ".tvdb" does not match. The comparison
    // is case-sensitive: "a.TVDB" fails for ".tvdb".
    return path.size() > n && path.compare(path.size() - n, n, extension) == 0;
}

}  // namespace packtool

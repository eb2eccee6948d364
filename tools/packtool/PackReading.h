#pragma once
// Opening a pack database for inspection, without changing it.
#include <string>
#include <vector>

#include "resource/pack/DbFileInfo.h"
#include "resource/pack/PackDb.h"

namespace packtool {

// The database at path, read-only; null (message printed) when it is not a pack of schema 2.
PackDbHandle OpenPackForReading(const std::string& path);
// Every file_info row, sorted by path.
std::vector<DbFileInfo> SortedRows(PackDb& db);
// Whether path names a file of the given extension (".tvdb", ".wvf").
bool HasExtension(const std::string& path, const char* extension);

}  // namespace packtool

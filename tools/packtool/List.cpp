// list: one line per entry, "path<TAB>version<TAB>md5-or--<TAB>size-or--", sorted by path.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "Commands.h"
#include "PackReading.h"
#include "resource/MemTool.h"
#include "resource/ResLoadInfo.h"
#include "resource/pack/RemoteVersionReader.h"
#include "resource/pack/Sqlite3Tool.h"

namespace packtool {
namespace {

// Each blob is loaded just to learn its real length, so the size column does not depend on the
// stored data_len. Rows without a blob show "-".
int ListDatabase(const std::string& path) {
    PackDbHandle db = OpenPackForReading(path);
    if (!db) return kBad;
    for (const DbFileInfo& row : SortedRows(*db)) {
        ResLoadInfo content;
        // FreeResLoadInfo below runs even when the query finds nothing, so the fields must be set
        // beforehand.
        ResetResLoadInfo(content);
        bool hasContent = Sqlite3Tool::QueryFileResFromDb(*db, row.Hash(), content);
        std::string size = hasContent ? std::to_string(content.len) : "-";
        MemTool::FreeResLoadInfo(content);
        std::printf("%s\t%d\t%s\t%s\n", row.file_name.c_str(), row.version,
                    row.file_md5.empty() ? "-" : row.file_md5.c_str(), size.c_str());
    }
    return kOk;
}

// A list without names knows its files only by hash: "#" and the three hashes in hex.
std::string EntryName(const RealPathInfo& record, bool hasNames) {
    // The name takes "#", 24 hex digits and a terminator, 26 of the 32 bytes. Hashes 1, 2 and 255
    // give "#0000000100000002000000ff". The zero padding gives all such names one length, so
    // sorting them as text follows the hash values read as unsigned.
    if (hasNames) return record.path;
    char text[32];
    std::snprintf(text, sizeof text, "#%08" PRIx32 "%08" PRIx32 "%08" PRIx32, record.hash.hash0, record.hash.hash1,
                  record.hash.hash2);
    return text;
}

int ListVersionList(const std::string& path) {
    RemoteVersionReader reader;
    if (!reader.Load(path)) {
        std::fprintf(stderr, "packtool: %s is not a valid version list\n", path.c_str());
        return kBad;
    }
    std::vector<std::pair<std::string, int>> lines;
    for (const RealPathInfo& record : reader.Records())
        lines.emplace_back(EntryName(record, reader.IsContainFileName()), record.version);
    // Entries with the same name keep the order they have in the file.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The records supply just a name or hashes and a version here, so the digest and size columns
    // are "-".
    for (const auto& [name, version] : lines)
        std::printf("%s\t%d\t-\t-\n", name.c_str(), version);
    return kOk;
}

}  // namespace

int List(const Options& options) {
    const std::string& path = options.args[0];
    // Whatever does not end in ".wvf" is opened as a database; main has already refused extensions
    // other than these two.
    return HasExtension(path, ".wvf") ? ListVersionList(path) : ListDatabase(path);
}

}  // namespace packtool

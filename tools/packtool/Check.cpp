// check: every row has its content, data_len matches the blob and a digest matches.
#include <sqlite3.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <set>

#include "Commands.h"
#include "ContentTree.h"
#include "PackReading.h"
#include "resource/MemTool.h"
#include "resource/PathTool.h"
#include "resource/ResLoadInfo.h"
#include "resource/pack/PackPathGuard.h"
#include "resource/pack/Sqlite3Tool.h"
#include "util/Md5.h"

namespace packtool {
namespace {

// Paths whose hash columns hold values outside int32: an outside producer that
// stored the hashes unsigned, which lookups (bound as signed) never find.
std::set<std::string> UnsignedHashRows(PackDb& db) {
    // The range test runs in SQL because SQLite integers have 64 bits, while a value read into a
    // 32-bit field would lose the difference. A hash of -1 stored unsigned is 4294967295, above
    // 2147483647, so its row is listed.
    std::set<std::string> names;
    // Held from prepare to finalize, so other users of the same handle that take the lock stay out
    // while the statement is open.
    std::lock_guard<std::recursive_mutex> lock(db.Lock());
    sqlite3_stmt* statement = nullptr;
    const char* sql =
        "select file_name from file_info where hash0 not between -2147483648 and 2147483647 or "
        "hash1 not between -2147483648 and 2147483647 or hash2 not between -2147483648 and 2147483647";
    if (sqlite3_prepare_v2(db.Raw(), sql, -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return names;
}

// What is wrong with one row, or nothing.
std::optional<std::string> CheckRow(PackDb& db, const DbFileInfo& row, const std::string* gameRoot,
                                    const std::set<std::string>& unsignedRows) {
    // Tested first so that such a row gets its exact reason instead of a failed lookup's "no
    // content".
    if (unsignedRows.count(row.file_name)) return "hash columns are not signed 32-bit values";
    // The blob query below goes by hash alone, so the hash must belong to this path before its
    // result can be judged as this row's content.
    if (row.Hash() != PathTool::GetPathHashInfo(row.file_name)) return "hashes do not match the path";
    std::string bytes;
    if (row.data_type == PACK_DATA_DATABASE) {
        ResLoadInfo content;
        ResetResLoadInfo(content);
        int dataLen = 0;
        if (!Sqlite3Tool::QueryFileResFromDb(db, row.Hash(), content, &dataLen)) return "no content";
        // The blob is copied before its buffer is freed, so the digest test at the end can serve
        // both kinds of row.
        bytes.assign(reinterpret_cast<const char*>(content.data), content.len);
        MemTool::FreeResLoadInfo(content);
        // A negative dataLen becomes a huge size_t, so a stored -1 is reported as a mismatch too.
        if (size_t(dataLen) != bytes.size())
            return "data_len " + std::to_string(dataLen) + " but the blob has " + std::to_string(bytes.size());
    } else if (row.data_type == PACK_DATA_LOOSE_FILE) {
        if (!gameRoot) return "loose file and no GAME_ROOT given";
        std::string file;
        if (!LocateLooseFile(row.file_name, *gameRoot, "", false, file)) return "path outside GAME_ROOT";
        if (!PathTool::IsFileExsit(file)) return "no loose file " + file;
        if (!ReadWholeFile(file, bytes)) return "cannot read " + file;
    } else {
        return "unknown data_type " + std::to_string(row.data_type);
    }
    // A row without a digest passes. The comparison is by text, so the letter case of the stored
    // digest counts.
    if (!row.file_md5.empty() && row.file_md5 != Md5HexLower(bytes)) return "md5 mismatch";
    return std::nullopt;
}

}  // namespace

// The loop goes on after a bad row, so one run reports each faulty row once, with the first reason
// CheckRow finds. A pack without rows prints nothing and gives kOk.
int Check(const Options& options) {
    PackDbHandle db = OpenPackForReading(options.args[0]);
    if (!db) return kBad;
    // Null stands for "no GAME_ROOT given"; CheckRow then reports loose-file rows as bad because
    // it cannot locate them.
    const std::string* gameRoot = options.args.size() > 1 ? &options.args[1] : nullptr;
    const std::set<std::string> unsignedRows = UnsignedHashRows(*db);
    int status = kOk;
    for (const DbFileInfo& row : SortedRows(*db)) {
        if (std::optional<std::string> fault = CheckRow(*db, row, gameRoot, unsignedRows)) {
            std::printf("BAD %s %s\n", row.file_name.c_str(), fault->c_str());
            status = kBad;
        }
    }
    return status;
}

}  // namespace packtool

// Opening a pack database: the schema check, setting a damaged or foreign file
// aside, and creating a fresh one.
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "diag/Log.h"
#include "resource/PathTool.h"
#include "resource/pack/Sqlite3Tool.h"

namespace {

// Read-write (or create), serialized, shared cache.
constexpr int kOpenExisting = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE;
constexpr int kOpenCreate = kOpenExisting | SQLITE_OPEN_CREATE;
// Pins the combined bits: read-write 0x2, full mutex 0x10000 and shared cache 0x20000 give
// 0x30002, and create adds 0x4.
static_assert(kOpenExisting == 0x30002 && kOpenCreate == 0x30006);

// Only a file SQLite calls damaged or not a database is ours to move aside; a busy,
// locked or unreadable file may be fine the next time and is left alone.
PackDbStatus Classify(int rc) {
    // An extended result code keeps its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT. Without the mask such a code would count as
    // kOpenFailed.
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? PackDbStatus::kSetAside
                                                                 : PackDbStatus::kOpenFailed;
}

// Copies the message at once, because a later call on the same connection may overwrite it.
PackDbStatus Failed(sqlite3* db, int rc, std::string& why) {
    why = sqlite3_errmsg(db);
    return Classify(rc);
}

PackDbHandle OpenConnection(const std::string& path, int flags, std::string& why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // SQLite usually hands back a connection even when opening fails, and it must still be closed.
    // db is null only when none could be allocated; the text then comes from the code alone, and
    // closing null does nothing.
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<PackDb>(db, path);
}

// Moves path (and its write-ahead log) to path + ".old", dropping the shared-memory
// index, which belongs to no file once the database is closed.
bool SetAside(const std::string& path, const std::string& why) {
    const std::string old = path + ".old";
    // The main file moves first. If that fails nothing else has been touched, and the caller gives
    // up without creating a new database over it.
    if (std::rename(path.c_str(), old.c_str()) != 0) {
        CCLog(1, "pack database %s cannot be set aside: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const std::string wal = path + "-wal";
    // SQLite finds a log by the database's name plus "-wal", so the log must follow the file to
    // stay paired with it: "a.tvdb-wal" becomes "a.tvdb.old-wal".
    if (PathTool::IsFileExsit(wal)) {
        if (std::rename(wal.c_str(), (old + "-wal").c_str()) != 0)
            CCLog(1, "pack database %s cannot move its log aside: %s", path.c_str(), std::strerror(errno));
    } else {
        // A log left from an earlier set-aside would be replayed into the new ".old".
        std::remove((old + "-wal").c_str());
    }
    std::remove((path + "-shm").c_str());
    std::remove((old + "-shm").c_str());
    CCLog(1, "pack database %s set aside: %s", path.c_str(), why.c_str());
    return true;
}

void ConfigureConnection(PackDb& db) {
    // The synchronous setting belongs to the connection and is lost on closing, so this runs after
    // each successful open or creation. A failure is only logged; the database stays usable with
    // its former settings.
    Sqlite3Tool::ExcuteQueryNoResult(db, "PRAGMA synchronous = OFF; ");
    Sqlite3Tool::ExcuteQueryNoResult(db, "PRAGMA journal_mode=WAL;");
}

PackDbHandle CreateDb(const std::string& path) {
    std::string parent = PathTool::GetParentPath(path);
    // SQLite creates the file but not its directories. An empty parent means there is no directory
    // to make.
    if (!parent.empty() && !PathTool::CreateDirectories(parent)) {
        CCLog(1, "pack database %s: cannot create its directory", path.c_str());
        return nullptr;
    }
    std::string why;
    PackDbHandle db = OpenConnection(path, kOpenCreate, why);
    if (!db) {
        CCLog(1, "pack database %s cannot be created: %s", path.c_str(), why.c_str());
        return nullptr;
    }
    // Returning null drops the handle. If the script was rolled back, a file left behind has no
    // tables, so the next OpenOrCreateDb sees kEmpty and runs the script again.
    if (!Sqlite3Tool::CreateBasicDbInfo(*db)) return nullptr;
    return db;
}

}  // namespace

// Works in three steps: list the tables, add own_version if just that one is missing, then compare
// the stored version. The lock is held across all of them so that no other user of this connection
// gets in between the check and the repair.
PackDbStatus Sqlite3Tool::EnsureDbStatus(PackDb& db, std::string& why) {
    std::lock_guard<std::recursive_mutex> lock(db.Lock());
    sqlite3* raw = db.Raw();
    sqlite3_stmt* statement = nullptr;
    // Opening a connection does not yet read the file; this first statement does, so a damaged or
    // foreign file usually shows up here rather than in OpenConnection.
    int rc = sqlite3_prepare_v2(raw, "select name from sqlite_master where type = 'table'", -1, &statement, nullptr);
    if (rc != SQLITE_OK) return Failed(raw, rc, why);
    std::set<std::string> tables;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    // The loop ends on any result other than a row. Only SQLITE_DONE means the list is complete; a
    // partial list must not be judged, or a read error could pass for a missing table.
    if (rc != SQLITE_DONE) return Failed(raw, rc, why);

    // A zero-byte file is a valid database without tables to SQLite and ends up here.
    if (tables.empty()) return PackDbStatus::kEmpty;
    if (!tables.count("own_version")) {
        // Both content tables must be there before the file is taken for a pack. One with
        // file_info alone is set aside, not repaired.
        if (!tables.count("file_info") || !tables.count("file_source")) {
            why = "not a pack database";
            return PackDbStatus::kSetAside;
        }
        // Left by a creation script that lost its version table: the rows are good.
        rc = sqlite3_exec(raw,
                          "begin;create table own_version(version integer);"
                          "insert into own_version(version) values(2);commit;",
                          nullptr, nullptr, nullptr);
        // sqlite3_exec stops at the first error and may leave the transaction open, hence the
        // rollback, after the message has been copied. The 2 in the script has to equal
        // kSchemaVersion, or the check below would set the file aside right after its repair.
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(raw);
            sqlite3_exec(raw, "rollback", nullptr, nullptr, nullptr);
            return PackDbStatus::kOpenFailed;
        }
        CCLog(2, "pack database %s had no own_version; version %d added", db.Path().c_str(), kSchemaVersion);
    }
    rc = sqlite3_prepare_v2(raw, "select version from own_version", -1, &statement, nullptr);
    if (rc != SQLITE_OK) return Failed(raw, rc, why);
    rc = sqlite3_step(statement);
    // The column is read before finalize ends the row. hasVersion tells a table without rows from
    // one that stores 0.
    int version = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    bool hasVersion = rc == SQLITE_ROW;
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Failed(raw, rc, why);
    if (!hasVersion) {
        why = "no schema version";
        return PackDbStatus::kSetAside;
    }
    // Any other number is refused, older or newer: 1 and 3 both lead to kSetAside.
    if (version != kSchemaVersion) {
        why = "schema version " + std::to_string(version);
        return PackDbStatus::kSetAside;
    }
    // tables was filled before the repair and is not updated by it, so a missing own_version here
    // means that the table was added above.
    return tables.count("own_version") ? PackDbStatus::kReady : PackDbStatus::kRepaired;
}

PackDbHandle Sqlite3Tool::OpenOrCreateDb(const std::string& path, bool* lostFiles) {
    if (lostFiles) *lostFiles = false;
    if (PathTool::IsFileExsit(path)) {
        std::string why;
        PackDbHandle db = OpenConnection(path, kOpenExisting, why);
        if (!db) {
            CCLog(1, "pack database %s cannot be opened: %s", path.c_str(), why.c_str());
            return nullptr;
        }
        switch (EnsureDbStatus(*db, why)) {
        case PackDbStatus::kReady:
        case PackDbStatus::kRepaired:
            break;
        case PackDbStatus::kEmpty:
            // A file cut to nothing had rows once, as far as anyone can tell.
            if (lostFiles) *lostFiles = true;
            if (!CreateBasicDbInfo(*db)) return nullptr;
            break;
        case PackDbStatus::kOpenFailed:
            CCLog(1, "pack database %s cannot be read: %s", path.c_str(), why.c_str());
            return nullptr;
        case PackDbStatus::kSetAside:
            db.reset();  // closed before its files move
            if (!SetAside(path, why)) return nullptr;
            if (lostFiles) *lostFiles = true;
            db = CreateDb(path);
            break;
        }
        if (db) ConfigureConnection(*db);
        return db;
    }
    PackDbHandle db = CreateDb(path);
    if (db) ConfigureConnection(*db);
    return db;
}

PackDbHandle Sqlite3Tool::OpenDbForReading(const std::string& path, std::string& why) {
    if (!PathTool::IsFileExsit(path)) {
        why = "no such file";
        return nullptr;
    }
    // Read-write when allowed, so that closing removes the log files a reader of a
    // write-ahead database creates; nothing is written.
    PackDbHandle db = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, why);
    if (!db) db = OpenConnection(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, why);
    if (!db) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(db->Lock());
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db->Raw(), "select version from own_version", -1, &statement, nullptr);
    int version = 0;
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) version = sqlite3_column_int(statement, 0);
    if (rc != SQLITE_ROW) {
        // An empty file opens as an empty database, and other files may too:
        // without the version table it is no pack, whatever SQLite calls it.
        const int primary = rc & 0xff;
        if (rc == SQLITE_DONE)
            why = "no schema version";
        else if (primary == SQLITE_ERROR || primary == SQLITE_NOTADB)
            why = "not a pack database";
        else
            why = sqlite3_errmsg(db->Raw());
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW) return nullptr;
    if (version != kSchemaVersion) {
        why = "schema version " + std::to_string(version);
        return nullptr;
    }
    return db;
}

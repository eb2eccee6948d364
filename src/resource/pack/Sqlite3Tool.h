#pragma once
// The pack database: opening (with the schema check that sets a foreign or damaged
// file aside), the creation script, and the statements the packs run. Every call
// takes the connection's lock for the length of its statement.
#include <string>
#include <vector>

#include "resource/PathHashInfo.h"
#include "resource/pack/DbFileInfo.h"
#include "resource/pack/PackDb.h"

struct ResLoadInfo;

// What an existing database file turned out to be.
enum class PackDbStatus {
    kReady,       // schema version 2: use it as it is
    kRepaired,    // pack tables without own_version: version 2 was added, rows kept
    kEmpty,       // no tables at all: the creation script can run in place
    kSetAside,    // damaged or another schema: must be moved aside (reason given)
    kOpenFailed,  // could not be read for another reason: leave the file alone
};

class Sqlite3Tool {
public:
    static constexpr int kSchemaVersion = 2;
    // Step results: a row was found, a write was done.
    static constexpr int kStepRow = 100;
    static constexpr int kStepDone = 101;

    // Opens the pack database at path, creating it (and its directories) when it
    // does not exist. A damaged file or one of another schema is first moved to
    // path + ".old" (its "-wal" to ".old-wal"). Synchronous writes are off and the
    // journal is write-ahead. Null (with a level-1 line) when it cannot be opened.
    // With lostFiles, it is set when an existing file's rows are gone: the file
    // was set aside, or it held no tables at all.
    static PackDbHandle OpenOrCreateDb(const std::string& path, bool* lostFiles = nullptr);
    // Opens an existing pack database of schema 2 for reading: no row is changed,
    // nothing is created or set aside; null (reason in why) otherwise. For tools.
    static PackDbHandle OpenDbForReading(const std::string& path, std::string& why);
    // Classifies the database open on db (adding own_version when only it is
    // missing); why receives the reason for kSetAside and kOpenFailed.
    static PackDbStatus EnsureDbStatus(PackDb& db, std::string& why);
    // Reads own_version; false when there is no such row.
    static bool QueryDbVersionInfo(PackDb& db, int& version);
    // Runs the creation script with schema version 2 in one transaction and reads
    // the version back; false (and a level-1 line) unless it then reads 2.
    static bool CreateBasicDbInfo(PackDb& db);

    // The local version of one file; false when it has no file_info row.
    static bool QueryFileVersionByHashInfo(PackDb& db, const PathHashInfo& hash, int& version);
    // The content of one file, copied into a fresh request buffer (none for an
    // empty blob); false when it has no file_source row or the copy fails. The
    // data_len column, which reading does not need, goes to dataLen when given.
    static bool QueryFileResFromDb(PackDb& db, const PathHashInfo& hash, ResLoadInfo& info,
                                   int* dataLen = nullptr);
    // Stores (replaces) one file_info row.
    static bool UpdateFileVersionInfo(PackDb& db, const DbFileInfo& row);
    // Stores (replaces) one file's content, with data_len = len.
    static bool UpdateFileDataInfo(PackDb& db, const PathHashInfo& hash, const unsigned char* data, int len);
    // Every file_info row.
    static std::vector<DbFileInfo> CacheFileList(PackDb& db);

    // Runs sql (one or more statements) with no result rows; false on any error.
    static bool ExcuteQueryNoResult(PackDb& db, const std::string& sql);
    // "begin", "commit", "rollback". Hold db.Lock() from begin to its end so no
    // other thread's statement joins the transaction.
    static bool BeginTransition(PackDb& db);
    static bool CommitTransition(PackDb& db);
    static bool RollbackTransition(PackDb& db);
    // Closes the connection.
    static void CloseDb(PackDbHandle& db);

    // The creation script, every statement ended with ";".
    static std::string CreationScript(int version);
};

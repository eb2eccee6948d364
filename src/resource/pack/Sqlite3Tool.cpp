/*
 * Runs the pack database's fixed statements and its creation script. A fixed statement goes
 * through a PackStatementRun: the method checks that it got a statement, binds the values, steps,
 * and compares the result with kStepRow for reads or kStepDone for writes. Free SQL goes through
 * sqlite3_exec under an explicitly taken lock. Failed writes are logged, while a single-row read
 * returns false alike for an absent row and for an error.
 */
#include "resource/pack/Sqlite3Tool.h"

#include <sqlite3.h>

#include <cstring>

#include "diag/Log.h"
#include "resource/MemTool.h"
#include "resource/ResLoadInfo.h"
#include "resource/pack/PackStatementRun.h"

namespace {

// The text is fetched before its length, because fetching may convert the value and change its
// byte count. Using the length keeps embedded zero bytes; NULL becomes an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)))
                : std::string();
}

bool RunSimple(PackDb& db, PackStatement which) {
    PackStatementRun run(db, which);
    if (!run.Get()) return false;
    int rc = run.Step();
    // These statements yield no rows, so any result but kStepDone is a failure, for example a
    // begin while a transaction is already open.
    if (rc != Sqlite3Tool::kStepDone) {
        CCLog(1, "pack database %s [%s] failed: %s", db.Path().c_str(), PackStatementText(which),
              sqlite3_errmsg(db.Raw()));
        return false;
    }
    return true;
}

}  // namespace

// The unique indexes allow one row per hash triple in each table. SQLite does not enforce the
// lengths in char(256) and char(33). The script has no transaction of its own; CreateBasicDbInfo
// wraps it in one.
std::string Sqlite3Tool::CreationScript(int version) {
    return "create table file_info(hash0 integer,hash1 integer,hash2 integer,version integer,"
           "file_name char(256),file_md5 char(33),data_type integer);"
           "create table file_source(hash0 integer,hash1 integer,hash2 integer,content blob,data_len integer);"
           "CREATE UNIQUE INDEX hash_info ON file_info(hash0 ASC, hash1 ASC, hash2 ASC);"
           "CREATE UNIQUE INDEX hash_info_src ON file_source(hash0 ASC, hash1 ASC, hash2 ASC);"
           "create table own_version(version integer);"
           "insert into own_version(version) values(" +
           std::to_string(version) + ");\n";
}

bool Sqlite3Tool::QueryDbVersionInfo(PackDb& db, int& version) {
    PackStatementRun run(db, PackStatement::kSchemaVersion);
    // version keeps its old value when this returns false.
    if (!run.Get() || run.Step() != kStepRow) return false;
    version = sqlite3_column_int(run.Get(), 0);
    return true;
}

bool Sqlite3Tool::CreateBasicDbInfo(PackDb& db) {
    std::lock_guard<std::recursive_mutex> lock(db.Lock());
    // In one transaction, so a failure cannot leave some of the tables behind; EnsureDbStatus
    // would take such a file for a foreign one.
    std::string script = "begin;" + CreationScript(kSchemaVersion) + "commit;";
    char* error = nullptr;
    int rc = sqlite3_exec(db.Raw(), script.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message is allocated by SQLite and must be released with sqlite3_free; it may be
        // null, and then the text comes from the code. The rollback ends the transaction that
        // "begin" opened, since sqlite3_exec stops at the failing statement.
        CCLog(1, "pack database %s cannot be created: %s", db.Path().c_str(), error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        sqlite3_exec(db.Raw(), "rollback", nullptr, nullptr, nullptr);
        return false;
    }
    int version = 0;
    // The nested call takes the connection's lock again, which works because the mutex is
    // recursive.
    if (!QueryDbVersionInfo(db, version) || version != kSchemaVersion) {
        CCLog(1, "pack database %s reads no schema version %d after creation", db.Path().c_str(), kSchemaVersion);
        return false;
    }
    return true;
}

bool Sqlite3Tool::QueryFileVersionByHashInfo(PackDb& db, const PathHashInfo& hash, int& version) {
    PackStatementRun run(db, PackStatement::kLocalVersion);
    if (!run.Get() || !run.BindHash(hash) || run.Step() != kStepRow) return false;
    version = sqlite3_column_int(run.Get(), 0);
    return true;
}

bool Sqlite3Tool::QueryFileResFromDb(PackDb& db, const PathHashInfo& hash, ResLoadInfo& info, int* dataLen) {
    PackStatementRun run(db, PackStatement::kContent);
    if (!run.Get() || !run.BindHash(hash) || run.Step() != kStepRow) return false;
    // The pointer belongs to the statement and holds only until it is stepped, reset or finalized,
    // so the bytes are copied while run is alive. The blob is fetched before its length.
    const void* blob = sqlite3_column_blob(run.Get(), 0);
    int len = sqlite3_column_bytes(run.Get(), 0);
    if (!MemTool::MallocResLoadInfo(info, len)) return false;
    // SQLite returns a null pointer for a zero-length blob, so the copy is skipped then.
    if (len > 0) std::memcpy(info.data, blob, size_t(len));
    if (dataLen) *dataLen = sqlite3_column_int(run.Get(), 1);
    return true;
}

bool Sqlite3Tool::UpdateFileVersionInfo(PackDb& db, const DbFileInfo& row) {
    PackStatementRun run(db, PackStatement::kStoreRow);
    sqlite3_stmt* statement = run.Get();
    if (!statement) return false;
    // Parameters count from 1, and the chain stops at the first failed bind. SQLITE_STATIC makes
    // SQLite use the strings without copying them, so row must stay unchanged until the step is
    // done.
    bool bound = sqlite3_bind_int(statement, 1, row.hash0) == SQLITE_OK &&
                 sqlite3_bind_int(statement, 2, row.hash1) == SQLITE_OK &&
                 sqlite3_bind_int(statement, 3, row.hash2) == SQLITE_OK &&
                 sqlite3_bind_int(statement, 4, row.version) == SQLITE_OK &&
                 sqlite3_bind_text(statement, 5, row.file_name.data(), int(row.file_name.size()),
                                   SQLITE_STATIC) == SQLITE_OK &&
                 sqlite3_bind_text(statement, 6, row.file_md5.data(), int(row.file_md5.size()),
                                   SQLITE_STATIC) == SQLITE_OK &&
                 sqlite3_bind_int(statement, 7, row.data_type) == SQLITE_OK;
    if (!bound || run.Step() != kStepDone) {
        CCLog(1, "pack database %s cannot store the row of %s: %s", db.Path().c_str(), row.file_name.c_str(),
              sqlite3_errmsg(db.Raw()));
        return false;
    }
    return true;
}

bool Sqlite3Tool::UpdateFileDataInfo(PackDb& db, const PathHashInfo& hash, const unsigned char* data, int len) {
    // Null data is accepted with length 0, which stores an empty file.
    if (len < 0 || (len > 0 && !data)) return false;
    PackStatementRun run(db, PackStatement::kStoreContent);
    sqlite3_stmt* statement = run.Get();
    if (!statement) return false;
    // A zero-length blob, not NULL, so that an empty file still has its content row.
    bool bound = run.BindHash(hash) &&
                 (len > 0 ? sqlite3_bind_blob(statement, 4, data, len, SQLITE_STATIC)
                          : sqlite3_bind_zeroblob(statement, 4, 0)) == SQLITE_OK &&
                 sqlite3_bind_int(statement, 5, len) == SQLITE_OK;
    // data was bound without a copy too, so the caller's buffer must stay valid until this step
    // returns.
    if (!bound || run.Step() != kStepDone) {
        CCLog(1, "pack database %s cannot store content: %s", db.Path().c_str(), sqlite3_errmsg(db.Raw()));
        return false;
    }
    return true;
}

std::vector<DbFileInfo> Sqlite3Tool::CacheFileList(PackDb& db) {
    std::vector<DbFileInfo> rows;
    PackStatementRun run(db, PackStatement::kAllRows);
    sqlite3_stmt* statement = run.Get();
    if (!statement) return rows;
    int rc;
    // Columns are read by position, so their order here must match the select list of kAllRows.
    while ((rc = run.Step()) == kStepRow) {
        DbFileInfo& row = rows.emplace_back();
        row.hash0 = sqlite3_column_int(statement, 0);
        row.hash1 = sqlite3_column_int(statement, 1);
        row.hash2 = sqlite3_column_int(statement, 2);
        row.version = sqlite3_column_int(statement, 3);
        row.file_name = ColumnText(statement, 4);
        row.file_md5 = ColumnText(statement, 5);
        row.data_type = sqlite3_column_int(statement, 6);
    }
    // Rows read before an error are still returned; the log line is the only sign that the list is
    // incomplete.
    if (rc != kStepDone)
        CCLog(1, "pack database %s: listing the rows stopped: %s", db.Path().c_str(), sqlite3_errmsg(db.Raw()));
    return rows;
}

bool Sqlite3Tool::ExcuteQueryNoResult(PackDb& db, const std::string& sql) {
    std::lock_guard<std::recursive_mutex> lock(db.Lock());
    char* error = nullptr;
    int rc = sqlite3_exec(db.Raw(), sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        CCLog(3, "pack database %s [%s] failed: %s", db.Path().c_str(), sql.c_str(), error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        return false;
    }
    return true;
}

bool Sqlite3Tool::BeginTransition(PackDb& db) { return RunSimple(db, PackStatement::kBegin); }

bool Sqlite3Tool::CommitTransition(PackDb& db) { return RunSimple(db, PackStatement::kCommit); }

bool Sqlite3Tool::RollbackTransition(PackDb& db) { return RunSimple(db, PackStatement::kRollback); }

// Leaves db null, so calling this for a database that never opened, or twice, does nothing.
void Sqlite3Tool::CloseDb(PackDbHandle& db) { db.reset(); }

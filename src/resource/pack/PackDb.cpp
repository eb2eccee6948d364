/*
 * Maps each statement id to its SQL text and owns the connection the statements run on.
 * Statement() prepares a text on first request and keeps the result in a slot for later calls. The
 * destructor finalizes the slots before it closes the connection.
 */
#include "resource/pack/PackDb.h"

#include <sqlite3.h>

#include "diag/Log.h"

const char* PackStatementText(PackStatement which) {
    switch (which) {
    case PackStatement::kSchemaVersion:
        return "select version from own_version";
    case PackStatement::kLocalVersion:
        return "select version  from file_info where hash0 = ? and hash1 = ? and hash2 = ?";
    case PackStatement::kContent:
        return "select content,data_len from file_source where hash0 = ? and hash1 = ? and hash2 = ?";
    case PackStatement::kAllRows:
        return "select hash0, hash1, hash2, version, file_name, file_md5, data_type from file_info";
    case PackStatement::kStoreRow:
        return "replace into file_info( hash0, hash1, hash2, version, file_name, file_md5, data_type) "
               "values(?,?,?,?,?,?,?)";
    case PackStatement::kStoreContent:
        return "replace into file_source( hash0, hash1, hash2, content, data_len) values(?,?,?,?,?)";
    case PackStatement::kBegin:
        return "begin";
    case PackStatement::kCommit:
        return "commit";
    case PackStatement::kRollback:
        return "rollback";
    // kCount only sizes the slot array and has no SQL of its own.
    case PackStatement::kCount:
        break;
    }
    return "";
}

PackDb::PackDb(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

PackDb::~PackDb() {
    for (sqlite3_stmt*& statement : statements_) {
        // Finalizing null does nothing, so slots never used need no check. This must come before
        // sqlite3_close, which refuses to close a connection that still has statements.
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    sqlite3_close(db_);
}

sqlite3_stmt* PackDb::Statement(PackStatement which) {
    // A reference into the array, so the prepare call below fills the cache directly.
    sqlite3_stmt*& slot = statements_[size_t(which)];
    if (slot) return slot;
    int rc = sqlite3_prepare_v3(db_, PackStatementText(which), -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
    if (rc != SQLITE_OK) {
        CCLog(1, "pack database %s cannot prepare [%s]: %s", path_.c_str(), PackStatementText(which),
              sqlite3_errmsg(db_));
        sqlite3_finalize(slot);
        // With the slot left null, the next request tries to prepare again instead of returning a
        // dead statement.
        slot = nullptr;
    }
    return slot;
}

#pragma once
// One use of a prepared pack statement: holds the connection's lock, binds the
// hashes, and resets the statement when it goes out of scope.
#include <sqlite3.h>

#include <mutex>

#include "resource/PathHashInfo.h"
#include "resource/pack/PackDb.h"

class PackStatementRun {
public:
    PackStatementRun(PackDb& db, PackStatement which)
        : lock_(db.Lock()), statement_(db.Statement(which)) {}
    ~PackStatementRun() {
        if (statement_) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    PackStatementRun(const PackStatementRun&) = delete;
    PackStatementRun& operator=(const PackStatementRun&) = delete;

    // Null when the statement could not be prepared.
    sqlite3_stmt* Get() const { return statement_; }
    // Binds the three hashes to parameters 1..3 in their signed column form.
    bool BindHash(const PathHashInfo& hash) {
        return sqlite3_bind_int(statement_, 1, int(hash.hash0)) == SQLITE_OK &&
               sqlite3_bind_int(statement_, 2, int(hash.hash1)) == SQLITE_OK &&
               sqlite3_bind_int(statement_, 3, int(hash.hash2)) == SQLITE_OK;
    }
    int Step() { return sqlite3_step(statement_); }

private:
    std::lock_guard<std::recursive_mutex> lock_;
    sqlite3_stmt* statement_;
};

#pragma once
// One open pack database: the SQLite connection, its prepared statements and the
// lock that keeps one thread's statements (and transactions) from interleaving
// with another's.
#include <array>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The statements the packs run, each prepared once per connection.
enum class PackStatement {
    kSchemaVersion,
    kLocalVersion,
    kContent,
    kAllRows,
    kStoreRow,
    kStoreContent,
    kBegin,
    kCommit,
    kRollback,
    kCount,
};

class PackDb {
public:
    // Takes over an open connection; path is only for log lines.
    PackDb(sqlite3* db, std::string path);
    // Finalizes the statements and closes the connection.
    ~PackDb();
    PackDb(const PackDb&) = delete;
    PackDb& operator=(const PackDb&) = delete;

    sqlite3* Raw() const { return db_; }
    const std::string& Path() const { return path_; }
    // Held by every statement run on this connection; recursive so a transaction
    // can hold it around the statements it groups.
    std::recursive_mutex& Lock() { return lock_; }
    // The prepared statement, prepared on first use; null (and a log line) when
    // preparing fails. Call with Lock() held; reset it before letting go.
    sqlite3_stmt* Statement(PackStatement which);

private:
    sqlite3* db_;
    std::string path_;
    std::recursive_mutex lock_;
    std::array<sqlite3_stmt*, size_t(PackStatement::kCount)> statements_{};
};

using PackDbHandle = std::unique_ptr<PackDb>;

// The texts behind PackStatement.
const char* PackStatementText(PackStatement which);

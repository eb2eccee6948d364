#pragma once
// A plain SQLite connection for tests: sets up databases the way an outside
// producer would and looks at what the client stored, bypassing the pack code.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace packtest {

class RawSqlite {
public:
    explicit RawSqlite(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, flags, nullptr), SQLITE_OK) << path;
    }
    ~RawSqlite() { sqlite3_close(db_); }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // Runs sql; returns the SQLite result code.
    int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // Every row of a query, columns joined with "|" (NULL shown as "NULL").
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return rows;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i) row += "|";
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }
    // The one value of a query, or "" when it gives no row.
    std::string Value(const std::string& sql) {
        std::vector<std::string> rows = Rows(sql);
        return rows.empty() ? "" : rows.front();
    }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// The schema every pack database has, as the documented creation script gives it.
inline const char* kPackSchema =
    "create table file_info(hash0 integer,hash1 integer,hash2 integer,version integer,file_name char(256),"
    "file_md5 char(33),data_type integer);"
    "create table file_source(hash0 integer,hash1 integer,hash2 integer,content blob,data_len integer);"
    "CREATE UNIQUE INDEX hash_info ON file_info(hash0 ASC, hash1 ASC, hash2 ASC);"
    "CREATE UNIQUE INDEX hash_info_src ON file_source(hash0 ASC, hash1 ASC, hash2 ASC);";

}  // namespace packtest

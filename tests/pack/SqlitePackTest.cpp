// The database pack: reading needs both the row and the content, a write is one
// transaction, and a pack without its database finds and stores nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pack/PackTestSupport.h"
#include "pack/RawSqlite.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/Sqlite3Tool.h"
#include "resource/pack/SqliteFilePack.h"
#include "util/Md5.h"

namespace {

using namespace packtest;

// Checks a SqliteFilePack from two sides: through its own calls, and through a second connection
// to the same file that inspects the tables, plants half-complete entries or adds a failing
// trigger. A stored file is a row in file_info plus its content in file_source under the same
// hash, and the tests break one half at a time to see what a read or write then reports. The pack
// name "main" in DbPath has to match the one given to the pack, or the second connection would
// open another file.
class SqlitePackTest : public ::testing::Test {
protected:
    std::string DbPath() const { return SqlitePackDbPath(root_.path(), "main"); }
    TempDir root_;
};

TEST_F(SqlitePackTest, StoresBytesWithTheirRow) {
    SqliteFilePack pack("main", root_.path());
    ASSERT_TRUE(pack.HasDatabase());
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The 14 bytes are 1 + 6 + 1 + 6.
    std::string bytes("\0binary\xff bytes", 14);
    ASSERT_TRUE(pack.WriteFile(Info("/res/a.bin"), Bytes(bytes), int(bytes.size()), 4, Md5HexLower(bytes)));
    // A null pointer is accepted together with length 0, and the file still counts as stored.
    ASSERT_TRUE(pack.WriteFile(Info("/res/empty"), nullptr, 0, 1, ""));
    EXPECT_EQ(Take(pack.ReadFile(Info("/res/a.bin"))), bytes);
    ResLoadInfo empty = pack.ReadFile(Info("/res/empty"));
    EXPECT_EQ(empty.result, RES_LOAD_SUCCESS);
    EXPECT_EQ(empty.len, 0u);
    // Lookup is case-sensitive: the hash of "A.bin" differs from that of "a.bin".
    EXPECT_EQ(Take(pack.ReadFile(Info("/res/A.bin"))), "<result 2>");

    RawSqlite raw(DbPath());
    EXPECT_EQ(raw.Value("select version, file_name, file_md5, data_type from file_info where file_name='/res/a.bin'"),
              "4|/res/a.bin|" + Md5HexLower(bytes) + "|1");
    // The condition skips the empty file, leaving one row. length() of a blob counts all bytes,
    // while for text it would stop at the first zero, so 14 also shows that the content was bound
    // as a blob.
    EXPECT_EQ(raw.Value("select data_len, length(content) from file_source where data_len > 0"), "14|14");
}

TEST_F(SqlitePackTest, ReadNeedsTheRowAndTheContent) {
    SqliteFilePack pack("main", root_.path());
    // Writes the row alone; the block below stores content alone for another path. Neither half is
    // enough for a read.
    ASSERT_TRUE(pack.UpdateFileVersionInfo(Info("/res/row_only"), 2, ""));
    {
        PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(DbPath());
        ASSERT_TRUE(Sqlite3Tool::UpdateFileDataInfo(*db, Info("/res/content_only").hash, Bytes("c"), 1));
    }
    EXPECT_EQ(Take(pack.ReadFile(Info("/res/row_only"))), "<result 2>");
    EXPECT_EQ(Take(pack.ReadFile(Info("/res/content_only"))), "<result 2>");
}

TEST_F(SqlitePackTest, UpdateVersionTouchesNoContentAndStoresLowerCaseDigests) {
    SqliteFilePack pack("main", root_.path());
    ASSERT_TRUE(pack.WriteFile(Info("/res/a"), Bytes("abc"), 3, 1, ""));
    ASSERT_TRUE(pack.UpdateFileVersionInfo(Info("/res/a"), 8, "900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(Take(pack.ReadFile(Info("/res/a"))), "abc");
    std::map<PathHashInfo, DbFileInfo> rows;
    rows[Info("/res/a").hash].version = 99;  // an existing key keeps its value
    pack.QueryLocalFileInfo(rows);
    EXPECT_EQ(rows.at(Info("/res/a").hash).version, 99);
    // Needed because the query does not overwrite existing keys: the 99 would otherwise hide the
    // stored 8.
    rows.clear();
    pack.QueryLocalFileInfo(rows);
    EXPECT_EQ(rows.at(Info("/res/a").hash).version, 8);
    EXPECT_EQ(rows.at(Info("/res/a").hash).file_md5, "900150983cd24fb0d6963f7d28e17f72");
    // Text that is no digest does not fail the update. The version is stored and the digest
    // becomes empty.
    ASSERT_TRUE(pack.UpdateFileVersionInfo(Info("/res/a"), 9, "not a digest"));
    rows.clear();
    pack.QueryLocalFileInfo(rows);
    EXPECT_EQ(rows.at(Info("/res/a").hash).file_md5, "");
}

TEST_F(SqlitePackTest, FailedRowRollsBackTheContent) {
    {
        SqliteFilePack pack("main", root_.path());
        ASSERT_TRUE(pack.WriteFile(Info("/res/a"), Bytes("old"), 3, 1, ""));
    }
    {
        RawSqlite raw(DbPath());
        // Only version 99 trips the trigger, so the other writes in this test pass. raise(abort)
        // undoes just the failing statement and leaves the transaction open, which means the pack
        // has to roll back the content itself.
        ASSERT_EQ(raw.Exec("create trigger refuse before insert on file_info when new.version = 99 "
                           "begin select raise(abort, 'refused'); end;"),
                  SQLITE_OK);
    }
    SqliteFilePack pack("main", root_.path());
    EXPECT_FALSE(pack.WriteFile(Info("/res/a"), Bytes("new content"), 11, 99, ""));
    EXPECT_EQ(Take(pack.ReadFile(Info("/res/a"))), "old");
    bool hasLocal = false, hasRemote = false, tryRemote = false;
    int local = 0, remote = 0;
    std::string md5;
    pack.QueryVersionInfo(Info("/res/a"), hasLocal, local, md5, hasRemote, remote, tryRemote);
    // The row is the old one too, so content and version still belong together.
    EXPECT_EQ(local, 1);
    // The connection is usable afterwards: no transaction was left open.
    EXPECT_TRUE(pack.WriteFile(Info("/res/a"), Bytes("newer"), 5, 2, ""));
    EXPECT_EQ(Take(pack.ReadFile(Info("/res/a"))), "newer");
}

TEST_F(SqlitePackTest, PackWithoutItsDatabaseFindsAndStoresNothing) {
    fs::create_directories(DbPath() + "/blocking");  // a directory where the file belongs
    // The list is sound and has names, so the update check below has something to compare even
    // though the database cannot be opened.
    WriteBytes(PackVersionListPath(root_.path(), "main"), BuildWvf({Record("/res/a", 2)}, true));
    SqliteFilePack pack("main", root_.path());
    EXPECT_FALSE(pack.HasDatabase());
    EXPECT_EQ(Take(pack.ReadFile(Info("/res/a"))), "<result 2>");
    EXPECT_FALSE(pack.WriteFile(Info("/res/a"), Bytes("a"), 1, 2, ""));
    EXPECT_FALSE(pack.UpdateFileVersionInfo(Info("/res/a"), 2, ""));
    std::vector<RealPathInfo> out;
    // Having no database is not an error for this check: with no local rows, the one listed file
    // counts as missing.
    ASSERT_TRUE(pack.CheckNeedUpdateFiles(out));
    EXPECT_EQ(out.size(), 1u) << "nothing is present locally";
}

TEST_F(SqlitePackTest, ThreadsReadAndWriteTogether) {
    SqliteFilePack pack("main", root_.path());
    constexpr int kThreads = 4, kFiles = 60;
    std::atomic<int> failures{0};
    // The content follows from thread and file number, so a thread can check what another one
    // wrote without sharing data.
    auto content = [](int t, int i) { return "thread " + std::to_string(t) + " file " + std::to_string(i); };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and outlives them thanks to the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFiles; ++i) {
                std::string path = "/res/t" + std::to_string(t) + "/" + std::to_string(i);
                std::string bytes = content(t, i);
                if (!pack.WriteFile(Info(path), Bytes(bytes), int(bytes.size()), i, Md5HexLower(bytes))) ++failures;
                // Another thread's latest file, which may or may not be there yet.
                std::string other = "/res/t" + std::to_string((t + 1) % kThreads) + "/" + std::to_string(i);
                std::string got = Take(pack.ReadFile(Info(other)));
                // Two outcomes are fine: not there yet, or the complete content. Anything else,
                // such as a failed read or mixed bytes, counts as a failure. Thread 3 reads the
                // files of thread 0, since (3 + 1) % 4 is 0.
                if (got != "<result 2>" && got != content((t + 1) % kThreads, i)) ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    std::map<PathHashInfo, DbFileInfo> rows;
    pack.QueryLocalFileInfo(rows);
    // 4 threads with 60 paths each give 240 rows, so no write was lost.
    EXPECT_EQ(rows.size(), size_t(kThreads * kFiles));
}

}  // namespace

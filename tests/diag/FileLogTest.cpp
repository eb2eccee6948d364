// The file target on its own: opening, rotation at 1 MiB, a failing rename,
// the keep-old name and when pending lines are due.
#include <cerrno>
#include <ctime>
#include <filesystem>

#include "LogTestSupport.h"
#include "diag/FileLog.h"

namespace fs = std::filesystem;

namespace {

// Each test works in its own empty directory. Cleanup goes through the error_code overload of
// remove_all, so a file-system error while deleting does not throw out of TearDown and fail a test
// that passed.
class FileLogTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// Makes every rotation fail without touching real permissions. errno is set as a real rename would
// set it, because the test expects the code to show up in LastRenameError.
class RenameFailsLog : public FileLog {
public:
    using FileLog::FileLog;

protected:
    int RenameFile(const char*, const char*) override {
        errno = EACCES;
        return -1;
    }
};

void WriteText(FileLog& log, const std::string& text) { log.Write(text.data(), text.size()); }

}  // namespace

TEST_F(FileLogTest, RotatesAt1MiBReplacingTheOlderBackup) {
    WriteFile(Path("client_1.log"), "older backup\n");
    FileLog log(Path("client.log"), false);
    ASSERT_TRUE(log.IsOpen());
    // Leaves the file ten bytes short of the limit, so this write must not rotate. The next ten
    // bytes reach kRotateBytes exactly, and rotation happens within that same write: the backup
    // holds them too, and client.log is already empty before anything else is logged.
    std::string full(FileLog::kRotateBytes - 10, 'a');
    WriteText(log, full);
    EXPECT_EQ(ReadFile(Path("client_1.log")), "older backup\n");  // not yet full

    WriteText(log, "0123456789");
    EXPECT_EQ(ReadFile(Path("client_1.log")), full + "0123456789");
    EXPECT_EQ(fs::file_size(Path("client.log")), 0u);
    EXPECT_STREQ(log.LastRenameError(), "");

    WriteText(log, "next\n");
    EXPECT_EQ(ReadFile(Path("client.log")), "next\n");
}

TEST_F(FileLogTest, FailedRotationKeepsAppending) {
    RenameFailsLog log(Path("client.log"), false);
    // Reaches the limit in a single write, so rotation is attempted and refused. The later lines
    // must land behind the full text, which lets the file grow past kRotateBytes instead of losing
    // data.
    std::string full(FileLog::kRotateBytes, 'a');
    WriteText(log, full);
    WriteText(log, "after\n");
    WriteText(log, "and more\n");

    EXPECT_EQ(ReadFile(Path("client.log")), full + "after\nand more\n");
    EXPECT_FALSE(fs::exists(Path("client_1.log")));
    // EACCES is 13 on Linux, so the recorded error has to carry the errno of the failed rename.
    EXPECT_NE(std::string(log.LastRenameError()).find(": 13"), std::string::npos) << log.LastRenameError();
}

TEST_F(FileLogTest, ExistingFileIsDeletedOrKeptAside) {
    WriteFile(Path("client.log"), "previous run\n");
    {
        // The kept-aside name contains the second at which the log was opened. The clock may tick
        // during the constructor, so every second from before to after is tried.
        time_t before = time(nullptr);
        FileLog log(Path("client.log"), true);
        time_t after = time(nullptr);
        EXPECT_EQ(fs::file_size(Path("client.log")), 0u);
        bool found = false;
        for (time_t t = before; t <= after; ++t) {
            std::string aside = FileLog::KeepOldName(Path("client.log"), static_cast<unsigned>(t));
            if (fs::exists(aside)) found = ReadFile(aside) == "previous run\n";
        }
        EXPECT_TRUE(found);
    }
    WriteFile(Path("plain.log"), "previous run\n");
    FileLog fresh(Path("plain.log"), false);
    EXPECT_EQ(fs::file_size(Path("plain.log")), 0u);
    size_t plainFiles = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        if (entry.path().filename().string().rfind("plain", 0) == 0) ++plainFiles;
    }
    EXPECT_EQ(plainFiles, 1u);  // deleted, not kept aside
}

TEST(FileLogNames, KeepOldAndBackupNames) {
    struct Case {
        const char* path;
        std::string keepOld;
        std::string backup;
    };
    // Only a dot after the last slash starts an extension: "/d.x/client" has none, and
    // "/d/a.b.txt" splits at its last dot. The keep-old name puts the number before the extension,
    // while the backup name ends in .log whatever the extension was.
    const Case cases[] = {
        {"/d/client.log", "/d/client_42.log", "/d/client_1.log"},
        {"/d/client", "/d/client_42", "/d/client_1.log"},
        {"/d.x/client", "/d.x/client_42", "/d.x/client_1.log"},
        {"/d/a.b.txt", "/d/a.b_42.txt", "/d/a.b_1.log"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileLog::KeepOldName(c.path, 42), c.keepOld) << c.path;
        EXPECT_EQ(FileLog::BackupName(c.path, 1), c.backup) << c.path;
    }
}

TEST_F(FileLogTest, CreatesParentDirectoriesAndDropsWritesWhenUnopened) {
    FileLog nested(Path("a/b/client.log"), false);
    EXPECT_TRUE(nested.IsOpen());

    // A regular file where the parent directory should be makes the open fail. Write, Append and a
    // forced WriteBuff must then all be harmless and leave nothing pending.
    WriteFile(Path("blocker"), "a file, not a directory");
    FileLog blocked(Path("blocker/client.log"), false);
    EXPECT_FALSE(blocked.IsOpen());
    WriteText(blocked, "dropped\n");
    blocked.Append("dropped\n", 8);
    blocked.WriteBuff(true, 0);
    EXPECT_EQ(blocked.PendingBytes(), 0u);
}

TEST_F(FileLogTest, PendingLinesAreDueAfter2047BytesOrOneSecond) {
    FileLog log(Path("client.log"), false);
    const uint64_t t0 = 50000;
    struct Step {
        size_t append;
        uint64_t now;
        bool written;
    };
    // The steps build on each other, because bytes not yet written carry over. Step three appends
    // nothing and flushes the 10 bytes of step two. Step five adds 1 to the 2047 left by step
    // four; only 2 ms have passed since the last write, so size alone makes it due.
    const Step steps[] = {
        {10, t0, true},            // first check: the last write was long ago
        {10, t0 + 999, false},     // neither size nor time
        {0, t0 + 1000, true},      // one second since the last write
        {2047, t0 + 1001, false},  // exactly 2047 is not more than 2047
        {1, t0 + 1002, true},      // 2048 pending
    };
    for (const Step& step : steps) {
        std::string text(step.append, 'x');
        if (step.append) log.Append(text.data(), text.size());
        size_t pending = log.PendingBytes();
        log.WriteBuff(false, step.now);
        EXPECT_EQ(log.PendingBytes() == 0, step.written) << "at " << step.now - t0 << " ms, pending " << pending;
    }
    // Forced writes ignore the rule.
    log.Append("y", 1);
    log.WriteBuff(true, t0 + 1003);
    EXPECT_EQ(log.PendingBytes(), 0u);
    // The sum of all appended bytes, 2069, shows that no flush lost or repeated any of them.
    EXPECT_EQ(fs::file_size(Path("client.log")), 10u + 10u + 2047u + 1u + 1u);
}

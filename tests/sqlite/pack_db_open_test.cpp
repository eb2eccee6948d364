// Opening pack databases: what is kept, what is repaired, what is set aside and
// what is left alone.
#include <gtest/gtest.h>

#include <functional>

#include "pack/PackTestSupport.h"
#include "pack/RawSqlite.h"
#include "resource/ResLoadInfo.h"
#include "resource/pack/Sqlite3Tool.h"

namespace {

using namespace packtest;

// The first and third words have their top bit set, so read as signed 32-bit integers they turn
// negative: 0x89abcdef is -1985229329 and 0xfffffffe is -2, while 1 stays 1. The expected row text
// in HashesAreStoredAsSignedIntegersAndEmptyContentIsAZeroLengthBlob spells out these numbers, so
// the two must change together.
const PathHashInfo kHash{0x89abcdefu, 0x00000001u, 0xfffffffeu};

// The hash is derived from the name, so a test can find the row again by hashing the same path.
DbFileInfo Row(const std::string& name, int version) {
    DbFileInfo row;
    row.SetHash(PathTool::GetPathHashInfo(name));
    row.version = version;
    row.file_name = name;
    row.data_type = PACK_DATA_DATABASE;
    return row;
}

// Stores one file through the client and reads it back through the client.
void ExpectWorking(PackDb& db) {
    const std::string bytes = "content";
    // An ASSERT that fails here leaves this helper alone; the calling test carries on with its own
    // checks.
    ASSERT_TRUE(Sqlite3Tool::UpdateFileDataInfo(db, kHash, Bytes(bytes), int(bytes.size())));
    ResLoadInfo info;
    ResetResLoadInfo(info);
    ASSERT_TRUE(Sqlite3Tool::QueryFileResFromDb(db, kHash, info));
    EXPECT_EQ(Take(info), bytes);
    int version = 0;
    EXPECT_TRUE(Sqlite3Tool::QueryDbVersionInfo(db, version));
    EXPECT_EQ(version, 2);
}

TEST(PackDbOpen, CreatesTheSchemaAndKeepsRowsAcrossReopening) {
    TempDir dir;
    const std::string path = dir / "pack/dbpack/main.tvdb";
    LogCapture log;
    {
        // The handle lives in this block alone, so what follows reads the state left on disk after
        // it is gone.
        PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(path);
        ASSERT_TRUE(db);
        EXPECT_TRUE(Sqlite3Tool::UpdateFileVersionInfo(*db, Row("/res/a.png", 3)));
    }
    RawSqlite raw(path);
    // sqlite_master lists tables and indexes alike, so one more or one fewer of either breaks this
    // exact, sorted list.
    EXPECT_EQ(raw.Rows("select name from sqlite_master order by name"),
              (std::vector<std::string>{"file_info", "file_source", "hash_info", "hash_info_src", "own_version"}));
    EXPECT_EQ(raw.Value("select version from own_version"), "2");
    // SQLite records WAL mode in the database file itself, which is why a separate connection can
    // see it.
    EXPECT_EQ(raw.Value("pragma journal_mode"), "wal");

    // Every later launch must find the same database, not set it aside.
    PackDbHandle again = Sqlite3Tool::OpenOrCreateDb(path);
    ASSERT_TRUE(again);
    int version = 0;
    EXPECT_TRUE(Sqlite3Tool::QueryFileVersionByHashInfo(*again, PathTool::GetPathHashInfo("/res/a.png"), version));
    EXPECT_EQ(version, 3);
    EXPECT_FALSE(fs::exists(path + ".old"));
    EXPECT_EQ(log.Count({"set aside"}), 0u);
}

// Running the script on a bare connection shows that it needs nothing else from the client. The
// count of 5 matches the names listed in the test above.
TEST(PackDbOpen, CreationScriptRunsWholeInPlainSqlite) {
    RawSqlite raw(":memory:");
    ASSERT_EQ(raw.Exec(Sqlite3Tool::CreationScript(2)), SQLITE_OK);
    EXPECT_EQ(raw.Value("select version from own_version"), "2");
    EXPECT_EQ(raw.Value("select count(*) from sqlite_master"), "5");
}

// make must leave a finished file at path with its own connection closed, because the test reads
// the bytes and opens the path right after. reason is the text expected in the error that names
// the path.
struct SetAsideCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
};

TEST(PackDbOpen, SetsAsideDamagedOrForeignDatabasesOnly) {
    const SetAsideCase cases[] = {
        {"schema version 1",
         [](const std::string& path) {
             // AddsTheMissingVersionTableAndKeepsTheRows opens the same tables without a version
             // table and keeps them, so here the stored 1 alone decides.
             RawSqlite raw(path);
             raw.Exec(std::string(kPackSchema) + "create table own_version(version integer);"
                                                 "insert into own_version values(1);");
         },
         "schema version 1"},
        {"no version row",
         [](const std::string& path) {
             // An existing but empty version table counts as damage, whereas a table that is
             // missing altogether is added and the rows stay.
             RawSqlite raw(path);
             raw.Exec(std::string(kPackSchema) + "create table own_version(version integer);");
         },
         "no schema version"},
        {"not a database", [](const std::string& path) { WriteBytes(path, std::string(4096, 'x')); },
         "file is not a database"},
        {"foreign tables",
         [](const std::string& path) {
             // A healthy SQLite file that belongs to something else. It is moved, not deleted, so
             // its note survives in the ".old" file.
             RawSqlite raw(path);
             raw.Exec("create table notes(text);insert into notes values('mine');");
         },
         "not a pack database"},
    };
    for (const SetAsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "old.tvdb";
        c.make(path);
        // The bytes are taken before the open, since afterwards a new database stands at this
        // path. Comparing them with the ".old" file shows that it was moved without being altered.
        const std::string before = ReadBytes(path);
        LogCapture log;
        PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(path);
        ASSERT_TRUE(db);
        ExpectWorking(*db);
        EXPECT_EQ(ReadBytes(path + ".old"), before);
        db.reset();
        EXPECT_EQ(log.Count({"(Error)", "pack database " + path + " set aside: ", c.reason}), 1u);
    }
}

TEST(PackDbOpen, KeepsTheWritesOfTheLogWithTheDatabaseItSetsAside) {
    TempDir dir;
    const std::string live = dir / "live.tvdb";
    const std::string path = dir / "crashed.tvdb";
    {
        // A process that died with its last writes still in the log.
        RawSqlite raw(live);
        // The switch to WAL comes last, after the tables and the version row are committed to the
        // main file. From then on new writes go to the log.
        raw.Exec(std::string(kPackSchema) + "create table own_version(version integer);"
                                            "insert into own_version values(1);pragma journal_mode=wal;");
        // With automatic checkpoints off, this row stays in the "-wal" file and is not merged into
        // the main one.
        raw.Exec("pragma wal_autocheckpoint=0;insert into file_info(file_name) values('/in/the/log');");
        // The copies are made while raw is still open: closing the last connection would merge the
        // log into the database and delete it, and there would be nothing left to lose.
        fs::copy_file(live, path);
        fs::copy_file(live + "-wal", path + "-wal");
    }
    WriteBytes(path + "-shm", "stale index");
    PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(path);
    ASSERT_TRUE(db);
    // The replacement starts empty; rows of the database set aside are not carried over.
    EXPECT_EQ(Sqlite3Tool::CacheFileList(*db).size(), 0u);
    db.reset();
    // Reading through SQLite finds the row whether the log was merged before the move or went
    // along as ".old-wal".
    RawSqlite old(path + ".old");
    EXPECT_EQ(old.Value("select file_name from file_info"), "/in/the/log");
}

TEST(PackDbOpen, NeverLeavesTheOldLogBesideTheNewDatabase) {
    TempDir dir;
    const std::string path = dir / "garbage.tvdb";
    const std::string log = std::string(8192, 'w');
    WriteBytes(path, std::string(4096, 'x'));
    // SQLite pairs a log with a database by file name, so a log left here would sit beside the new
    // database created at the same path.
    WriteBytes(path + "-wal", log);
    WriteBytes(path + "-shm", "stale index");
    PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(path);
    ASSERT_TRUE(db);
    ExpectWorking(*db);
    db.reset();
    // SQLite may drop a log it cannot use when the damaged file is closed; one that
    // survives goes aside with its database.
    if (fs::exists(path + ".old-wal")) {
        EXPECT_EQ(ReadBytes(path + ".old-wal"), log);
    }
    EXPECT_NE(ReadBytes(path + "-wal"), log) << "the new database must not replay the old log";
    EXPECT_NE(ReadBytes(path + "-shm"), "stale index");
}

TEST(PackDbOpen, DropsAStaleAsideLogWhenTheDatabaseSetAsideHasNone) {
    TempDir dir;
    const std::string path = dir / "old.tvdb";
    {
        RawSqlite raw(path);
        raw.Exec(std::string(kPackSchema) + "create table own_version(version integer);"
                                            "insert into own_version values(1);");
    }
    // This database has no log of its own, so no move would overwrite this file, and by its name
    // it would be taken for the log of the database that becomes ".old".
    WriteBytes(path + ".old-wal", "from an earlier set-aside");
    // The handle is a temporary and is gone at the end of this statement, before the files are
    // inspected.
    ASSERT_TRUE(Sqlite3Tool::OpenOrCreateDb(path));
    EXPECT_FALSE(fs::exists(path + ".old-wal"));
    RawSqlite old(path + ".old");
    EXPECT_EQ(old.Value("select version from own_version"), "1");
}

TEST(PackDbOpen, AddsTheMissingVersionTableAndKeepsTheRows) {
    TempDir dir;
    const std::string path = dir / "main.tvdb";
    {
        // What the creation script without its ";" used to leave behind.
        RawSqlite raw(path);
        raw.Exec(kPackSchema);
        // The first three columns are the hash and the 7 after them is the file version. The blob
        // holds the four bytes of "kept", matching the length 4, and both values are read back
        // below.
        raw.Exec("insert into file_info values(1,2,3,7,'/res/kept.png','',1);"
                 "insert into file_source values(1,2,3,x'6b657074',4);");
    }
    LogCapture log;
    PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(path);
    ASSERT_TRUE(db);
    int version = 0;
    EXPECT_TRUE(Sqlite3Tool::QueryDbVersionInfo(*db, version));
    EXPECT_EQ(version, 2);
    EXPECT_TRUE(Sqlite3Tool::QueryFileVersionByHashInfo(*db, PathHashInfo{1, 2, 3}, version));
    EXPECT_EQ(version, 7);
    ResLoadInfo info;
    ResetResLoadInfo(info);
    ASSERT_TRUE(Sqlite3Tool::QueryFileResFromDb(*db, PathHashInfo{1, 2, 3}, info));
    EXPECT_EQ(Take(info), "kept");
    db.reset();
    EXPECT_FALSE(fs::exists(path + ".old"));
    EXPECT_EQ(log.Count({"set aside"}), 0u);
}

TEST(PackDbOpen, BuildsTheSchemaInsideAnEmptyFile) {
    TempDir dir;
    const std::string path = dir / "empty.tvdb";
    // SQLite takes a file of zero bytes for a valid database without tables. It must be filled in
    // place and not set aside like the one with foreign tables.
    WriteBytes(path, "");
    PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(path);
    ASSERT_TRUE(db);
    ExpectWorking(*db);
    EXPECT_FALSE(fs::exists(path + ".old"));
}

TEST(PackDbOpen, LeavesALockedDatabaseAlone) {
    TempDir dir;
    const std::string path = dir / "busy.tvdb";
    RawSqlite holder(path);
    holder.Exec(Sqlite3Tool::CreationScript(2) + "insert into file_info(file_name) values('/res/mine');");
    // The exclusive transaction makes the file unreadable for the client although nothing is wrong
    // with it. Setting it aside now would take it away from a connection that still uses it.
    ASSERT_EQ(holder.Exec("begin exclusive"), SQLITE_OK);
    {
        LogCapture log;
        EXPECT_FALSE(Sqlite3Tool::OpenOrCreateDb(path));
        EXPECT_FALSE(fs::exists(path + ".old"));
        EXPECT_EQ(log.Count({"(Error)", "pack database " + path + " cannot be read"}), 1u);
    }
    // Once the lock is released the same path opens normally, and the holder's single row is still
    // there.
    holder.Exec("commit");
    PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(Sqlite3Tool::CacheFileList(*db).size(), 1u);
}

TEST(PackDbOpen, LeavesAPathItCannotOpenAlone) {
    TempDir dir;
    const std::string path = dir / "dir.tvdb";
    // A directory cannot be opened as a database. The folder inside it shows afterwards that the
    // path was neither moved nor cleared.
    fs::create_directories(path + "/inside");
    LogCapture log;
    EXPECT_FALSE(Sqlite3Tool::OpenOrCreateDb(path));
    EXPECT_TRUE(fs::is_directory(path + "/inside"));
    EXPECT_FALSE(fs::exists(path + ".old"));
    EXPECT_EQ(log.Count({"(Error)", "pack database " + path}), 1u);
}

TEST(PackDbOpen, FailingCreationScriptIsReportedAndRolledBack) {
    TempDir dir;
    PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(dir / "twice.tvdb");
    ASSERT_TRUE(db);
    LogCapture log;
    EXPECT_FALSE(Sqlite3Tool::CreateBasicDbInfo(*db)) << "the tables exist already";
    RawSqlite raw(dir / "twice.tvdb");
    // A second run that got as far as its version row would leave 2 here.
    EXPECT_EQ(raw.Value("select count(*) from own_version"), "1");
    db.reset();
    EXPECT_EQ(log.Count({"(Error)", "cannot be created", "already exists"}), 1u);
}

TEST(PackDbRows, HashesAreStoredAsSignedIntegersAndEmptyContentIsAZeroLengthBlob) {
    TempDir dir;
    const std::string path = dir / "rows.tvdb";
    PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(path);
    ASSERT_TRUE(db);
    DbFileInfo row;
    row.SetHash(kHash);
    row.version = -5;
    row.file_name = "/res/x";
    row.file_md5 = "d41d8cd98f00b204e9800998ecf8427e";
    ASSERT_TRUE(Sqlite3Tool::UpdateFileVersionInfo(*db, row));
    // SQLite binds a null pointer as NULL, not as an empty blob, so empty content needs its own
    // treatment on the way in. The typeof check below tells the two apart.
    ASSERT_TRUE(Sqlite3Tool::UpdateFileDataInfo(*db, kHash, nullptr, 0));

    RawSqlite raw(path);
    EXPECT_EQ(raw.Value("select hash0, hash1, hash2, version, file_name, file_md5, data_type from file_info"),
              "-1985229329|1|-2|-5|/res/x|d41d8cd98f00b204e9800998ecf8427e|0");
    EXPECT_EQ(raw.Value("select typeof(content), length(content), data_len from file_source"), "blob|0|0");

    std::vector<DbFileInfo> rows = Sqlite3Tool::CacheFileList(*db);
    ASSERT_EQ(rows.size(), 1u);
    // The negative integers in the table must turn back into the same unsigned words.
    EXPECT_EQ(rows[0].Hash(), kHash);
    ResLoadInfo info;
    ResetResLoadInfo(info);
    // Success and an empty result go together here: a stored empty file returns true with no data,
    // while an absent one returns false, as RolledBackWritesLeaveNothing shows. The return value
    // tells them apart, not the pointer.
    EXPECT_TRUE(Sqlite3Tool::QueryFileResFromDb(*db, kHash, info));
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(info.len, 0u);
}

TEST(PackDbRows, RolledBackWritesLeaveNothing) {
    TempDir dir;
    PackDbHandle db = Sqlite3Tool::OpenOrCreateDb(dir / "tx.tvdb");
    ASSERT_TRUE(db);
    ASSERT_TRUE(Sqlite3Tool::BeginTransition(*db));
    ASSERT_TRUE(Sqlite3Tool::UpdateFileDataInfo(*db, kHash, Bytes("abc"), 3));
    ASSERT_TRUE(Sqlite3Tool::RollbackTransition(*db));
    ResLoadInfo info;
    ResetResLoadInfo(info);
    // The row was visible to this connection alone until the rollback, so the query fails as for a
    // file never stored.
    EXPECT_FALSE(Sqlite3Tool::QueryFileResFromDb(*db, kHash, info));
    EXPECT_FALSE(Sqlite3Tool::CommitTransition(*db)) << "no transaction is open";
}

}  // namespace

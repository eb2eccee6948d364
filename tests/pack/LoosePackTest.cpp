// Loose-file and development packs: where bytes are read from and written to,
// and the paths they refuse.
#include <gtest/gtest.h>

#include "eng/Services.h"
#include "pack/PackTestSupport.h"
#include "resource/pack/DevelopFilePack.h"
#include "resource/pack/RawFilePack.h"

namespace {

using namespace packtest;

// Runs a RawFilePack and a DevelopFilePack over the same temporary directories and checks which
// root each read or write reaches. SetUp points the process-wide assets path at a directory of the
// test, and TearDown puts the old one back. Results go through Take, which gives the bytes of a
// read or "<result N>": here 2 where no file was found, and 1 where the path was refused or could
// not be read as a file. The packs share root_, so a test that uses both sees the files of either.
class LoosePackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept for TearDown, because the setting outlives the fixture: without the restore, later
        // tests would look in a directory that assets_ has already removed.
        savedAssets_ = eng::FileUtils::shared().assetsPath();
        eng::FileUtils::shared().setAssetsPath(assets_.path());
        fs::create_directories(temp_.path());
    }
    void TearDown() override { eng::FileUtils::shared().setAssetsPath(savedAssets_); }

    // Builds a new pack on each call. The object is constructed directly in the caller's variable,
    // so the pack needs no copy or move.
    RawFilePack Raw() { return RawFilePack("raw", root_.path(), temp_.path()); }
    DevelopFilePack Develop() { return DevelopFilePack("dev", root_.path(), temp_.path()); }

    TempDir outside_;  // what a path climbing out of the roots would reach
    TempDir root_;
    TempDir temp_;
    TempDir assets_;
    std::string savedAssets_;
};

TEST_F(LoosePackTest, ReadsFromTheGameRootThenThePackage) {
    WriteBytes(root_ / "res/here.png", "root bytes");
    WriteBytes(assets_ / "res/here.png", "package bytes");
    WriteBytes(assets_ / "res/packaged.png", "package only");
    WriteBytes(assets_ / "res/empty_in_package", "");
    RawFilePack raw = Raw();
    DevelopFilePack dev = Develop();
    EXPECT_EQ(Take(raw.ReadFile(Info("/res/here.png"))), "root bytes");
    EXPECT_EQ(Take(raw.ReadFile(Info("/res/packaged.png"))), "package only");
    // An empty packaged file is a success. Taking zero length for "missing" would give "<result
    // 2>" here.
    EXPECT_EQ(Take(raw.ReadFile(Info("/res/empty_in_package"))), "");
    EXPECT_EQ(Take(raw.ReadFile(Info("/res/nowhere.png"))), "<result 2>");
    EXPECT_EQ(Take(dev.ReadFile(Info("/res/here.png"))), "root bytes");
    // The develop pack does not fall back to the assets directory, although the raw pack has just
    // read the same path from there.
    EXPECT_EQ(Take(dev.ReadFile(Info("/res/packaged.png"))), "<result 2>");
}

TEST_F(LoosePackTest, ZeroLengthFileIsSuccessWithoutData) {
    WriteBytes(root_ / "res/empty", "");
    RawFilePack raw = Raw();
    DevelopFilePack dev = Develop();
    for (BaseFilePack* pack : {static_cast<BaseFilePack*>(&raw), static_cast<BaseFilePack*>(&dev)}) {
        // The fields are checked directly because Take gives "" for any successful read of length
        // 0, whether or not a buffer came with it.
        ResLoadInfo info = pack->ReadFile(Info("/res/empty"));
        EXPECT_EQ(info.result, RES_LOAD_SUCCESS) << pack->GetName();
        EXPECT_EQ(info.data, nullptr);
        EXPECT_EQ(info.len, 0u);
    }
}

TEST_F(LoosePackTest, TmpPathsReadFromTheTempRoot) {
    WriteBytes(temp_ / "cache/shot.png", "temp bytes");
    // A decoy in a directory literally called %tmp%: a pack that skipped the substitution would
    // return "root bytes".
    WriteBytes(root_ / "%tmp%/cache/shot.png", "root bytes");
    RawFilePack raw = Raw();
    DevelopFilePack dev = Develop();
    EXPECT_EQ(Take(raw.ReadFile(Info("/%tmp%/cache/shot.png"))), "temp bytes");
    EXPECT_EQ(Take(dev.ReadFile(Info("/%tmp%/cache/shot.png"))), "temp bytes");
}

TEST_F(LoosePackTest, WritesReplaceWholeFilesUnderTheGameRoot) {
    RawFilePack raw = Raw();
    ASSERT_TRUE(raw.WriteFile(Info("/res/new/a.bin"), Bytes("first version"), 13, 1, ""));
    // Shorter than the first write on purpose: writing 3 bytes over the old 13 without truncating
    // would leave "2ndst version".
    ASSERT_TRUE(raw.WriteFile(Info("/res/new/a.bin"), Bytes("2nd"), 3, 2, ""));
    EXPECT_EQ(ReadBytes(root_ / "res/new/a.bin"), "2nd");
    EXPECT_FALSE(fs::exists(root_ / "res/new/a.bin.part"));
    // Writing takes the path literally: no temp-root substitution.
    ASSERT_TRUE(raw.WriteFile(Info("/%tmp%/w.bin"), Bytes("w"), 1, 1, ""));
    EXPECT_EQ(ReadBytes(root_ / "%tmp%/w.bin"), "w");
    std::map<PathHashInfo, DbFileInfo> rows;
    raw.QueryLocalFileInfo(rows);
    // Three writes but two rows: both writes of a.bin share one hash, and the second only moved
    // its version from 1 to 2.
    ASSERT_EQ(rows.size(), 2u);
    const DbFileInfo& row = rows.at(Info("/res/new/a.bin").hash);
    EXPECT_EQ(row.version, 2);
    EXPECT_EQ(row.data_type, PACK_DATA_LOOSE_FILE);
    EXPECT_EQ(row.file_name, "/res/new/a.bin");

    DevelopFilePack dev = Develop();
    ASSERT_TRUE(dev.WriteFile(Info("/res/dev.bin"), Bytes("dev"), 3, 5, ""));
    EXPECT_EQ(ReadBytes(root_ / "res/dev.bin"), "dev");
}

TEST_F(LoosePackTest, FailedWriteLeavesNoRowAndTheOldState) {
    RawFilePack raw = Raw();
    // The target is a directory with something in it, so no file can be put in its place and the
    // write has to fail at the end.
    fs::create_directories(root_ / "res/dir_in_the_way/x");
    EXPECT_FALSE(raw.WriteFile(Info("/res/dir_in_the_way"), Bytes("data"), 4, 1, ""));
    EXPECT_TRUE(fs::is_directory(root_ / "res/dir_in_the_way/x"));
    EXPECT_FALSE(fs::exists(root_ / "res/dir_in_the_way.part"));
    std::map<PathHashInfo, DbFileInfo> rows;
    raw.QueryLocalFileInfo(rows);
    EXPECT_TRUE(rows.empty());
    // Result 1 and not 2: something exists at the path, but it is not a readable file.
    EXPECT_EQ(Take(raw.ReadFile(Info("/res/dir_in_the_way"))), "<result 1>");
}

TEST_F(LoosePackTest, PathsLeavingTheirRootAreRefused) {
    // outside_ sits beside root_ and temp_ under /tmp.
    const std::string sibling = fs::path(outside_.path()).filename();
    WriteBytes(outside_ / "secret", "secret");
    struct Case {
        std::string path;
        bool writeRefused;  // writes take "/%tmp%/" literally, so only reads see the removal
    };
    // Each path but the last resolves beside the root. In "/res/a/..\..\../" two steps go down and
    // three go up, which ends one level above it, provided backslashes count as separators. "/"
    // names the root itself, which is no file.
    const Case cases[] = {
        {"/res/../../" + sibling + "/secret", true},
        {"/../" + sibling + "/secret", true},
        {"/res/a/..\\..\\../" + sibling + "/secret", true},
        {"/%tmp%/../" + sibling + "/secret", true},
        {"/./%tmp%/./" + sibling + "/secret", false},  // removing the mark leaves "/../"
        {"/", true},
    };
    RawFilePack raw = Raw();
    DevelopFilePack dev = Develop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RealPathInfo info;
        // Building the path info succeeds even for these paths, so the refusal has to come from
        // the packs.
        ASSERT_TRUE(MakeRealPathInfo(c.path, info));
        // A new log for each case keeps the counts below from adding up over the cases.
        LogCapture log;
        for (BaseFilePack* pack : {static_cast<BaseFilePack*>(&raw), static_cast<BaseFilePack*>(&dev)}) {
            EXPECT_EQ(Take(pack->ReadFile(info)), "<result 1>") << pack->GetName();
            if (c.writeRefused) {
                EXPECT_FALSE(pack->WriteFile(info, Bytes("evil"), 4, 1, "")) << pack->GetName();
            }
        }
        EXPECT_EQ(ReadBytes(outside_ / "secret"), "secret");
        std::map<PathHashInfo, DbFileInfo> rows;
        raw.QueryLocalFileInfo(rows);
        EXPECT_TRUE(rows.empty());
        // Every refused call logs one line: two packs times a read and a write make 4, and reads
        // alone make 2. Count closes the log, so it has to come after all the calls.
        EXPECT_EQ(log.Count({"(Error)", "refused path outside root [" + std::string(info.path) + "]"}),
                  c.writeRefused ? 4u : 2u);
    }
    EXPECT_EQ(fs::directory_iterator(outside_.path())->path().filename(), "secret");
}

TEST_F(LoosePackTest, DevelopPackHasNoVersionsAndNeverGoesRemote) {
    WriteBytes(root_ / "res/a", "a");
    DevelopFilePack dev = Develop();
    // Each variable starts at a value the call must change, so an output left untouched fails the
    // checks.
    bool hasLocal = false, hasRemote = false, tryRemote = true;
    int local = -1, remote = -1;
    std::string md5;
    dev.QueryVersionInfo(Info("/res/a"), hasLocal, local, md5, hasRemote, remote, tryRemote);
    EXPECT_TRUE(hasLocal);
    EXPECT_TRUE(hasRemote);
    EXPECT_FALSE(tryRemote);
    EXPECT_EQ(local, 0);
    EXPECT_EQ(remote, 0);
    // Reuses the variables, so hasLocal is still true from the first query and has to be cleared
    // by this one.
    dev.QueryVersionInfo(Info("/res/b"), hasLocal, local, md5, hasRemote, remote, tryRemote);
    EXPECT_FALSE(hasLocal);
    EXPECT_FALSE(dev.IsNeedTryRemote());
    std::vector<RealPathInfo> out;
    EXPECT_FALSE(dev.CheckNeedUpdateFiles(out));
    EXPECT_FALSE(dev.UpdateFileVersionInfo(Info("/res/a"), 3, ""));
    EXPECT_FALSE(fs::exists(root_ / "pack"));
}

}  // namespace

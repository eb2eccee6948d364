// Remote versions: reading version list files (including hostile ones), directory
// entries, named and bare tables, refreshing, and what needs an update.
#include <gtest/gtest.h>

#include <cstring>

#include "pack/PackTestSupport.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/RemoteVersionReader.h"
#include "resource/pack/SqliteFilePack.h"

namespace {

using namespace packtest;

// Builds version list files byte by byte, lets a SqliteFilePack or a RemoteVersionReader load
// them, and checks the remote versions that come out. Most tests write a list, open the pack and
// then ask for single paths through Remote or for everything outdated through
// CheckNeedUpdateFiles. A list changed after the pack was opened is followed by
// RefreshRemoteVersionInfo, which takes over the new tables whole or keeps the old ones. The
// database and the list are both found from root_ and the name "main", so that name has to be the
// same in ListPath and OpenPack.
class VersionListTest : public ::testing::Test {
protected:
    std::string ListPath() const { return PackVersionListPath(root_.path(), "main"); }
    // Call it before OpenPack to have the list loaded with the pack, or follow it with
    // RefreshRemoteVersionInfo.
    void WriteList(const std::string& bytes) { WriteBytes(ListPath(), bytes); }
    std::unique_ptr<SqliteFilePack> OpenPack() { return std::make_unique<SqliteFilePack>("main", root_.path()); }

    // The remote version of path, or -1 when it is not listed.
    static int Remote(BaseFilePack& pack, const std::string& path) {
        bool has = false;
        int version = -1;
        pack.QueryVersionInfo(Info(path), has, version);
        // The flag decides, not the number: a path that is not listed gives -1 whatever the call
        // left in version.
        return has ? version : -1;
    }

    TempDir root_;
};

TEST_F(VersionListTest, DirectoryEntryCoversTheFilesDirectlyInsideIt) {
    WriteList(BuildWvf({Record("/res/ui", 4), Record("/res/ui/own.png", 9)}, true));
    auto pack = OpenPack();
    EXPECT_EQ(Remote(*pack, "/res/ui/a.png"), 4);
    EXPECT_EQ(Remote(*pack, "/res/ui/own.png"), 9);  // its own entry comes first
    // Only the direct parent is looked up. That is "/res/ui/deep", which has no entry, and the
    // search does not climb on to "/res/ui".
    EXPECT_EQ(Remote(*pack, "/res/ui/deep/b.png"), -1);
    EXPECT_EQ(Remote(*pack, "/res/other.png"), -1);
}

TEST_F(VersionListTest, ListWithoutNamesAnswersLookupsButCannotBeEnumerated) {
    WriteList(BuildWvf({Record("/res/a.png", 3), Record("/res/dir", 5)}, false));
    auto pack = OpenPack();
    EXPECT_EQ(Remote(*pack, "/res/a.png"), 3);
    // Directory entries work without names as well, because the parent path is hashed and looked
    // up like a file.
    EXPECT_EQ(Remote(*pack, "/res/dir/x.png"), 5);
    std::vector<RealPathInfo> out;
    // The list holds hashes only, so there are no paths to hand out. The call reports this as a
    // failure, since an empty success would mean that everything is up to date.
    EXPECT_FALSE(pack->CheckNeedUpdateFiles(out));
    EXPECT_TRUE(out.empty());
}

TEST_F(VersionListTest, NeedUpdateListsMissingAndDifferentVersionsInHashOrder) {
    WriteList(BuildWvf({Record("/res/same", 3), Record("/res/older_remote", 3), Record("/res/newer_remote", 3),
                        Record("/res/missing", 3)},
                       true));
    auto pack = OpenPack();
    const std::string bytes = "x";
    ASSERT_TRUE(pack->WriteFile(Info("/res/same"), Bytes(bytes), 1, 3, ""));
    // Local 4 against remote 3 is still listed: any difference asks for an update, even when the
    // local version is higher.
    ASSERT_TRUE(pack->WriteFile(Info("/res/older_remote"), Bytes(bytes), 1, 4, ""));  // equality only
    ASSERT_TRUE(pack->WriteFile(Info("/res/newer_remote"), Bytes(bytes), 1, 2, ""));
    std::vector<RealPathInfo> out;
    ASSERT_TRUE(pack->CheckNeedUpdateFiles(out));
    std::vector<std::string> paths;
    for (size_t i = 0; i < out.size(); ++i) {
        paths.push_back(out[i].path);
        EXPECT_EQ(out[i].version, 3);
        if (i) {
            // Strictly less, so this also rules out the same file being listed twice.
            EXPECT_LT(out[i - 1].hash, out[i].hash);
        }
    }
    // The result comes in hash order, which says nothing about the order of names, so the paths
    // are sorted before comparing.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/res/missing", "/res/newer_remote", "/res/older_remote"}));
}

TEST_F(VersionListTest, QueryVersionInfoReportsLocalAndRemote) {
    WriteList(BuildWvf({Record("/res/a", 6)}, true));
    auto pack = OpenPack();
    ASSERT_TRUE(pack->WriteFile(Info("/res/a"), Bytes("a"), 1, 5, ""));
    bool hasLocal = false, hasRemote = false, tryRemote = false;
    int local = -1, remote = -1;
    // A filler that the query has to replace with the stored digest, which is empty for this file.
    std::string md5 = "junk";
    pack->QueryVersionInfo(Info("/res/a"), hasLocal, local, md5, hasRemote, remote, tryRemote);
    EXPECT_TRUE(hasLocal && hasRemote && tryRemote);
    EXPECT_EQ(local, 5);
    EXPECT_EQ(remote, 6);
    EXPECT_EQ(md5, "");
    pack->QueryVersionInfo(Info("/res/none"), hasLocal, local, md5, hasRemote, remote, tryRemote);
    EXPECT_FALSE(hasLocal || hasRemote);
    EXPECT_TRUE(tryRemote);
    // Both versions go back to 0 for an unknown path, so the 5 and 6 of the first query do not
    // linger.
    EXPECT_EQ(local, 0);
    EXPECT_EQ(remote, 0);
}

TEST_F(VersionListTest, RefreshKeepsTheOldTablesUnlessTheNewListIsSound) {
    WriteList(BuildWvf({Record("/res/a", 1)}, true));
    auto pack = OpenPack();
    // Makes sure version 1 was loaded, as the checks below only mean something if there is an old
    // table to keep.
    ASSERT_EQ(Remote(*pack, "/res/a"), 1);

    fs::remove(ListPath());
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(Remote(*pack, "/res/a"), 1) << "missing list";

    WriteList(BuildWvf({Record("/res/a", 2)}, true, std::nullopt, std::string("WVX\0", 4)));
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(Remote(*pack, "/res/a"), 1) << "wrong magic";

    // The header claims 3 records but 2 are written. With names, 3 need 80 + 3 * 16 + 3 * 256 =
    // 896 bytes, and the file has 624.
    WriteList(BuildWvf({Record("/res/a", 2), Record("/res/b", 2)}, true, 3));
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(Remote(*pack, "/res/a"), 1) << "truncated";

    // This list has no names while the loaded one has. A merge, or replacing only the table
    // without names, would leave "/res/a" at 1.
    WriteList(BuildWvf({Record("/res/b", 7)}, false));
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(Remote(*pack, "/res/a"), -1) << "a sound list replaces both tables";
    EXPECT_EQ(Remote(*pack, "/res/b"), 7);

    // Just the 80-byte header with count 0. It is valid and clears the tables, unlike a missing
    // file, which keeps them.
    WriteList(BuildWvf({}, true));
    pack->RefreshRemoteVersionInfo();
    EXPECT_EQ(Remote(*pack, "/res/b"), -1) << "an empty list is a list";
}

TEST_F(VersionListTest, FirstOfEqualHashesWins) {
    WriteList(BuildWvf({Record("/res/a", 1), Record("/res/a", 2)}, true));
    auto pack = OpenPack();
    EXPECT_EQ(Remote(*pack, "/res/a"), 1);
    // Asks the reader directly too, so that its own lookup and the pack's tables agree on which
    // duplicate counts.
    RemoteVersionReader reader(ListPath());
    int version = 0;
    EXPECT_TRUE(reader.QueryVersion(Info("/res/a"), version));
    EXPECT_EQ(version, 1);
}

TEST_F(VersionListTest, NamesWithParentComponentsAreLeftOut) {
    WriteList(BuildWvf({Record("/res/../../etc/passwd", 1), Record("/res/ok", 1)}, true));
    LogCapture log;
    auto pack = OpenPack();
    std::vector<RealPathInfo> out;
    // The bad name costs only its own entry: the list stays valid and "/res/ok" is still reported.
    ASSERT_TRUE(pack->CheckNeedUpdateFiles(out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].path, "/res/ok");
    // The entry is gone from single lookups as well, not just from the enumeration.
    EXPECT_EQ(Remote(*pack, "/res/../../etc/passwd"), -1);
    // Count closes the log, so the pack is destroyed first, while the log can still take its
    // messages.
    pack.reset();
    EXPECT_EQ(log.Count({"(Error)", "refused path outside root [/res/../../etc/passwd]"}), 1u);
}

struct HostileCase {
    const char* name;
    std::string bytes;
};

TEST_F(VersionListTest, HostileListsAreRefusedWhole) {
    std::vector<WvfRecord> two = {Record("/res/a", 9), Record("/res/b", 9)};
    std::string noNul = BuildWvf({Record("/res/a", 9)}, true);
    // The first three letters still match, so this list is refused only if the fourth byte is
    // compared too.
    noNul.replace(0, 4, "WVFX");
    // Two records with names take 80 + 32 + 512 = 624 bytes, so the cut at 468 ends 100 bytes into
    // the second name, and 79 is one byte short of a header. The extreme counts test the size
    // calculation: INT32_MIN * 16 wraps to 0 in 32 bits, which would fit into a file of any
    // length.
    const HostileCase cases[] = {
        {"negative count", BuildWvf(two, false, -1)},
        {"most negative count", BuildWvf(two, true, INT32_MIN)},
        {"huge count", BuildWvf(two, true, INT32_MAX)},
        {"count past the records", BuildWvf(two, false, 3)},
        {"names cut short", BuildWvf(two, true).substr(0, 80 + 32 + 256 + 100)},
        {"header cut short", BuildWvf(two, false).substr(0, 79)},
        {"empty file", ""},
        {"wrong magic", BuildWvf(two, false, std::nullopt, std::string("WVG\0", 4))},
        {"magic without its zero", noNul},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The sound list has version 1 and the hostile records have 9, so a single record taken
        // over from a bad list would show.
        WriteList(BuildWvf({Record("/res/a", 1)}, true));
        auto pack = OpenPack();
        WriteList(c.bytes);
        LogCapture log;
        pack->RefreshRemoteVersionInfo();
        EXPECT_EQ(Remote(*pack, "/res/a"), 1);
        RemoteVersionReader reader(ListPath());
        EXPECT_FALSE(reader.IsDataValid());
        std::vector<RealPathInfo> all;
        EXPECT_FALSE(reader.GetAllFileInfo(all));
        pack.reset();
        // One line from the refresh and one from the separate reader, each of which loads the bad
        // file once.
        EXPECT_EQ(log.Count({"error wvf file " + ListPath()}), 2u);
    }
}

TEST_F(VersionListTest, NameWithoutZeroByteIsCutAtItsLastByte) {
    WvfRecord record = Record("/res/a", 1);
    // Fills the whole 256-byte field, so BuildWvf has no room to add a zero. The reader has to end
    // the name itself, which leaves 255 characters.
    record.name = std::string(256, 'n');
    WriteList(BuildWvf({record}, true));
    RemoteVersionReader reader(ListPath());
    ASSERT_TRUE(reader.IsDataValid());
    ASSERT_TRUE(reader.IsContainFileName());
    std::vector<RealPathInfo> all;
    ASSERT_TRUE(reader.GetAllFileInfo(all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(std::strlen(all[0].path), 255u);
    EXPECT_EQ(all[0].version, 1);
}

TEST_F(VersionListTest, ReaderKeepsFileOrderAndTheBytesAfterTheMagicAreNotRead) {
    std::string bytes = BuildWvf({Record("/res/z", 1), Record("/res/a", 2)}, true);
    // Overwrites bytes 4 to 71, between the magic and the count at 72, with something other than
    // the usual zeros.
    for (size_t i = 4; i < 72; ++i)
        bytes[i] = char(0xA5);
    // The file may be longer than its count requires; only a shorter one is refused.
    bytes += "trailing bytes are ignored";
    WriteList(bytes);
    RemoteVersionReader reader(ListPath());
    ASSERT_TRUE(reader.IsDataValid());
    std::vector<RealPathInfo> all;
    ASSERT_TRUE(reader.GetAllFileInfo(all));
    ASSERT_EQ(all.size(), 2u);
    // The reader returns records as they stand in the file, while CheckNeedUpdateFiles returns
    // them in hash order.
    EXPECT_STREQ(all[0].path, "/res/z");
    EXPECT_STREQ(all[1].path, "/res/a");
    EXPECT_EQ(all[1].hash, Info("/res/a").hash);
}

TEST(VersionListReader, MissingFileIsInvalidWithoutAMessage) {
    LogCapture log;
    RemoteVersionReader reader("/nonexistent/dir/list.wvf");
    EXPECT_FALSE(reader.IsDataValid());
    // The path itself contains "wvf", so any message naming the file would be counted. A missing
    // list is silent, whereas a damaged one logs an error.
    EXPECT_EQ(log.Count({"wvf"}), 0u);
}

}  // namespace

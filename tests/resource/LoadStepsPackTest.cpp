/*
 * Runs the load step against real packs in a game root and a loopback HTTP server, and checks
 * where the bytes came from and what the pack holds afterwards. A typical test writes a version
 * list, creates the pack, puts it in host_.packs and then runs a request through Run or RunsTo. A
 * failed run yields text such as "<result 2>" in place of bytes. The server's request log tells a
 * pack read from a download, since both can end in success. The last fixture turns the same step
 * on the pack that stores the version lists themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ResTestServer.h"
#include "load_steps_support.h"
#include "resource/pack/DevelopFilePack.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/RawFilePack.h"
#include "resource/pack/SqliteFilePack.h"
#include "util/Md5.h"

namespace {

using packtest::Bytes;
using packtest::Info;
using packtest::Record;
using stepstest::Request;

// Starts out as "no copy, version 0", so a query that leaves its out parameters alone reads as
// nothing stored.
struct LocalVersion {
    bool has = false;
    int version = 0;
};

// The long QueryVersionInfo overload reports the local and the remote side together; the md5 and
// the remote values are only there to satisfy the signature and are dropped.
LocalVersion LocalOf(BaseFilePack& pack, const std::string& path) {
    LocalVersion out;
    bool hasRemote = false, tryRemote = false;
    int remote = 0;
    std::string md5;
    pack.QueryVersionInfo(Info(path), out.has, out.version, md5, hasRemote, remote, tryRemote);
    return out;
}

// Packs under one game root, a resource server at "/cdn", and the step run on them.
class PackStepTest : public stepstest::ServedStepTest {
protected:
    // The base fixture is set up first. The host then gets the same root that WriteList and the
    // packs use, so all of them work on one directory tree.
    void SetUp() override {
        ServedStepTest::SetUp();
        host_.game_root = root_.path();
    }
    // The tests call this before they construct the pack that reads the list, so the file is on
    // disk whichever moment the pack picks to load it.
    void WriteList(const std::string& pack, const std::vector<packtest::WvfRecord>& records) {
        packtest::WriteBytes(PackVersionListPath(root_.path(), pack), packtest::BuildWvf(records, true));
    }
};

// The rule is equality with the list, not "at least as new": with version 3 listed, a local 3 is
// read, while a local 2, a local 5 and no copy at all each lead to a download.
TEST_F(PackStepTest, LocalCopiesMatchingTheListAreReadAndOthersFetchedAndStored) {
    WriteList("res", {Record("/res/same.png", 3), Record("/res/lower.png", 3), Record("/res/higher.png", 3),
                      Record("/res/missing.png", 3)});
    SqliteFilePack pack("res", root_.path());
    pack.SetVirtualRootPathList({"/res"});
    host_.packs = {&pack};
    // The rows share one pack and one server and run in order, so a later row sees what an earlier
    // one stored.
    struct Case {
        const char* path;
        int local_version;  // 0: no local copy
        int32_t kind;
        std::string expected;
        bool fetched;
    } cases[] = {
        {"/res/same.png", 3, RES_REQUEST_PACK_OR_HTTP, "LOCAL", false},
        {"/res/lower.png", 2, RES_REQUEST_PACK_OR_HTTP, "SERVER", true},
        {"/res/higher.png", 5, RES_REQUEST_PACK_OR_HTTP, "SERVER", true},
        {"/res/missing.png", 0, RES_REQUEST_PACK_OR_HTTP, "SERVER", true},
        // A kind-0 entry on the fallback path is decided the same way.
        {"/res/lower.png", 2, RES_REQUEST_LOCAL, "SERVER", true},
    };
    for (const Case& c : cases) {
        const std::string served = std::string("/cdn") + c.path;
        // Served even for the row that must be read locally: a needless download would then
        // succeed and show up as "SERVER".
        server_.Put(served, "SERVER");
        if (c.local_version) {
            // The last row reuses lower.png, which the second row left in the pack at version 3.
            // Writing "LOCAL" at version 2 makes the copy stale again.
            ASSERT_TRUE(pack.WriteFile(Info(c.path), Bytes("LOCAL"), 5, c.local_version, ""));
        }
        // The log is never cleared, so requests are counted as a difference: for the second
        // lower.png row the total goes from 1 to 2.
        const size_t before = server_.CountFor(served);
        ResLoadInfo info = Request(c.path, c.kind);
        std::string bytes;
        EXPECT_EQ(Run(info, bytes), ResStepOutcome::kSuccess) << c.path;
        EXPECT_EQ(bytes, c.expected) << c.path;
        EXPECT_EQ(info.path_info.version, 3) << "the remote version travels with the record";
        EXPECT_EQ(server_.CountFor(served) - before, c.fetched ? 1u : 0u) << c.path;
        if (c.fetched) {
            // The listed version travels as the v1 query value. Targets are logged in arrival
            // order, so the last one belongs to this run.
            EXPECT_EQ(server_.Requests().back(), served + "?v1=3");
        }
        // After a download the row carries the listed version and not a maximum: higher.png goes
        // from 5 down to 3.
        EXPECT_EQ(LocalOf(pack, c.path).version, 3) << c.path;
        EXPECT_EQ(packtest::Take(pack.ReadFile(Info(c.path))), c.expected) << c.path;
    }
}

// A path has no usable version when the list leaves it out or names it with version 0; both end in
// kDone with result 2.
TEST_F(PackStepTest, PathsTheListDoesNotNameEndWithResult2AndNoRequest) {
    WriteList("res", {Record("/res/listed.png", 3), Record("/res/zero.png", 0)});
    SqliteFilePack pack("res", root_.path());
    pack.SetVirtualRootPathList({"/res"});
    host_.packs = {&pack};
    // This copy exists in the pack and is still not returned, because the list does not name its
    // path.
    ASSERT_TRUE(pack.WriteFile(Info("/res/unlisted.png"), Bytes("LOCAL"), 5, 1, ""));
    for (const char* path : {"/res/unlisted.png", "/res/never.png", "/res/zero.png"}) {
        // A new capture for each path keeps the messages of the earlier paths out of the counts
        // below.
        packtest::LogCapture log;
        EXPECT_TRUE(RunsTo(path, ResStepOutcome::kDone, "<result 2>")) << path;
        EXPECT_EQ(log.Count({"ExcuteHttpResRequest version error [", path}), 1u) << path;
        EXPECT_EQ(log.Count({"res_load_info->request_type[2] path[", path, "]   ExcuteHttpResRequest Fail"}), 1u);
    }
    EXPECT_TRUE(server_.Requests().empty());
}

// The outcome here is kFailed with result 1, while a path that has a pack but no listed version
// ends in kDone with result 2. Callers can tell the two apart by the outcome alone.
TEST_F(PackStepTest, PathOfNoPackFailsForARetry) {
    host_.packs = {};
    EXPECT_TRUE(RunsTo("/res/a.png", ResStepOutcome::kFailed, "<result 1>"));
}

// A development pack has no versions: what is on disk is read, nothing is fetched.
TEST_F(PackStepTest, DevelopmentPackIsReadButNeverFetched) {
    DevelopFilePack pack("dev", root_.path(), root_ / "tmp");
    pack.SetVirtualRootPathList({"/dev"});
    host_.packs = {&pack};
    // Written straight to disk, not through WriteFile, as a file edited during development would
    // be. b.png is left out on purpose.
    packtest::WriteBytes(root_ / "dev/a.png", "DISK");
    server_.Put("/cdn/dev/a.png", "SERVER");
    // The server does have b.png, so a fetch would give "SERVER" and not result 2.
    server_.Put("/cdn/dev/b.png", "SERVER");
    EXPECT_TRUE(RunsTo("/dev/a.png", ResStepOutcome::kSuccess, "DISK"));
    EXPECT_TRUE(RunsTo("/dev/b.png", ResStepOutcome::kDone, "<result 2>"));
    EXPECT_TRUE(server_.Requests().empty());
}

// The version row says the copy is current but its bytes are gone.
TEST_F(PackStepTest, RowWithoutBytesIsFetchedAgainWhileTheListNamesAVersion) {
    WriteList("loose", {Record("/loose/gone.png", 4), Record("/loose/unversioned.png", 0)});
    RawFilePack pack("loose", root_.path(), root_ / "tmp");
    pack.SetVirtualRootPathList({"/loose"});
    host_.packs = {&pack};
    server_.Put("/cdn/loose/gone.png", "FRESH");
    server_.Put("/cdn/loose/unversioned.png", "FRESH");
    // Both copies are stored at exactly the version the list names, 4 and 0, so comparing versions
    // alone would ask for no download.
    ASSERT_TRUE(pack.WriteFile(Info("/loose/gone.png"), Bytes("OLD"), 3, 4, ""));
    ASSERT_TRUE(pack.WriteFile(Info("/loose/unversioned.png"), Bytes("OLD"), 3, 0, ""));
    // The files are deleted behind the pack's back, so it gets no chance to update its rows.
    std::filesystem::remove(root_ / "loose/gone.png");
    std::filesystem::remove(root_ / "loose/unversioned.png");

    EXPECT_TRUE(RunsTo("/loose/gone.png", ResStepOutcome::kSuccess, "FRESH"));
    EXPECT_EQ(packtest::ReadBytes(root_ / "loose/gone.png"), "FRESH");
    // Comparing the whole log shows that one request was sent and that it carried the listed
    // version 4.
    EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/cdn/loose/gone.png?v1=4"});

    // Without a listed version there is nothing to ask the server for.
    EXPECT_TRUE(RunsTo("/loose/unversioned.png", ResStepOutcome::kDone, "<result 2>"));
    EXPECT_EQ(server_.CountFor("/cdn/loose/unversioned.png"), 0u);
}

// Three runs on one path: wrong bytes, a server that is down, then the right bytes. The first two
// must leave "OLD" at version 2 in place, and the third shows that the failures do not block a
// later download.
TEST_F(PackStepTest, Md5MismatchOrServerDownStoresNothing) {
    WriteList("res", {Record("/res/a.png", 3)});
    SqliteFilePack pack("res", root_.path());
    pack.SetVirtualRootPathList({"/res"});
    host_.packs = {&pack};
    ASSERT_TRUE(pack.WriteFile(Info("/res/a.png"), Bytes("OLD"), 3, 2, ""));
    server_.Put("/cdn/res/a.png", "TAMPERED");

    ResLoadInfo mismatch = Request("/res/a.png");
    // The expected md5 is part of the request record. "TAMPERED" cannot match the digest of
    // "GENUINE", so the download is refused after it arrives.
    ASSERT_TRUE(SetRealPathMd5(mismatch.path_info, Md5HexLower("GENUINE")));
    std::string bytes;
    EXPECT_EQ(Run(mismatch, bytes), ResStepOutcome::kFailed);
    EXPECT_EQ(bytes, "<result 5>");
    // One request did reach the server, so result 5 comes from the check of the bytes and not from
    // a failed connection.
    EXPECT_EQ(server_.CountFor("/cdn/res/a.png"), 1u);

    // ClosedPort binds a free port and closes it again, so nothing listens there. A failed
    // connection gives the same result 5 as a mismatch.
    host_.remote_url = "http://127.0.0.1:" + std::to_string(ResTestServer::ClosedPort());
    EXPECT_TRUE(RunsTo("/res/a.png", ResStepOutcome::kFailed, "<result 5>"));

    EXPECT_EQ(LocalOf(pack, "/res/a.png").version, 2);
    EXPECT_EQ(packtest::Take(pack.ReadFile(Info("/res/a.png"))), "OLD");

    host_.remote_url = server_.Url("/cdn");
    server_.Put("/cdn/res/a.png", "GENUINE");
    // A new record, so nothing from the failed run carries over into this one.
    ResLoadInfo match = Request("/res/a.png");
    ASSERT_TRUE(SetRealPathMd5(match.path_info, Md5HexLower("GENUINE")));
    EXPECT_EQ(Run(match, bytes), ResStepOutcome::kSuccess);
    EXPECT_EQ(bytes, "GENUINE");
    EXPECT_EQ(LocalOf(pack, "/res/a.png").version, 3);
}

// The pack's database is a directory, so nothing can be stored.
TEST_F(PackStepTest, UnwritablePackGivesResult8WithNoData) {
    WriteList("ro", {Record("/ro/a.png", 2)});
    // Made before the pack is constructed, so the name is already taken whenever the pack opens
    // its database.
    std::filesystem::create_directories(SqlitePackDbPath(root_.path(), "ro"));
    SqliteFilePack pack("ro", root_.path());
    pack.SetVirtualRootPathList({"/ro"});
    host_.packs = {&pack};
    server_.Put("/cdn/ro/a.png", std::string(100000, 'p'));
    ResLoadInfo info = Request("/ro/a.png");
    std::string bytes;
    EXPECT_EQ(Run(info, bytes), ResStepOutcome::kFailed);
    EXPECT_EQ(bytes, "<result 8>");
    // A retry of the same record downloads again without leaking the first buffer.
    EXPECT_EQ(Run(info, bytes), ResStepOutcome::kFailed);
    EXPECT_EQ(bytes, "<result 8>");
    // Nothing was stored by the first run, so the second has no local copy to read and must
    // download again.
    EXPECT_EQ(server_.CountFor("/cdn/ro/a.png"), 2u);
}

// Inflating depends on the extension, and case matters: ui.xml comes out as text, while ui.XML is
// handed over exactly as it was served.
TEST_F(PackStepTest, StoredXmlArrivesInflated) {
    WriteList("res", {Record("/res/ui.xml", 3), Record("/res/ui.XML", 3)});
    SqliteFilePack pack("res", root_.path());
    pack.SetVirtualRootPathList({"/res"});
    host_.packs = {&pack};
    const std::string packed = stepstest::Compress("<ui/>");
    server_.Put("/cdn/res/ui.xml", packed);
    server_.Put("/cdn/res/ui.XML", packed);
    EXPECT_TRUE(RunsTo("/res/ui.xml", ResStepOutcome::kSuccess, "<ui/>"));
    EXPECT_TRUE(RunsTo("/res/ui.XML", ResStepOutcome::kSuccess, packed));
    // The pack keeps what the server sent; the next read inflates it again.
    EXPECT_EQ(packtest::Take(pack.ReadFile(Info("/res/ui.xml"))), packed);
    EXPECT_TRUE(RunsTo("/res/ui.xml", ResStepOutcome::kSuccess, "<ui/>"));
    // Still one request, so the second inflated result was made from the stored copy.
    EXPECT_EQ(server_.CountFor("/cdn/res/ui.xml"), 1u);
}

// The "version" pack holds every pack's list: a download that is not a list
// must not replace one.
class VersionListStepTest : public PackStepTest {
protected:
    // The path /version/remote/res.wvf in the version pack and the version list of "res" are the
    // same file on disk, so a store through version_ overwrites that list. The version pack's own
    // list names it at 7 and there is no local row, so a request for it goes to the server.
    void SetUp() override {
        PackStepTest::SetUp();
        WriteList("version", {Record("/version/remote/res.wvf", 7)});
        WriteList("res", {Record("/res/a.png", 1)});
        previous_ = packtest::ReadBytes(PackVersionListPath(root_.path(), "res"));
        version_ = std::make_unique<RawFilePack>("version", root_.path(), root_ / "tmp");
        version_->SetVirtualRootPathList({"/version"});
        host_.packs = {version_.get()};
    }
    // The list of "res" as SetUp wrote it; a refused download must leave these bytes on disk.
    std::string previous_;
    // host_.packs holds only a raw pointer to this pack, so it must stay alive as long as the step
    // can run.
    std::unique_ptr<RawFilePack> version_;
};

TEST_F(VersionListStepTest, BytesThatAreNoVersionListAreRefusedOnEveryPath) {
    const std::string served = "/cdn/version/remote/res.wvf";
    // The bodies fail at different depths: no magic, a magic with nothing after it, a count larger
    // than the records present, and no bytes at all. The explicit length 4 keeps the zero byte of
    // the magic in the string.
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"error page", "<html><body>502 Bad Gateway</body></html>"},
        {"magic only", std::string("WVF\0", 4)},
        {"count beyond the bytes", packtest::BuildWvf({Record("/res/a.png", 2)}, true, 5)},
        {"empty", ""},
    };
    for (const Case& c : cases)
        for (int32_t kind : {RES_REQUEST_PACK_OR_HTTP, RES_REQUEST_LOCAL}) {
            server_.Put(served, c.body);
            EXPECT_TRUE(RunsTo("/version/remote/res.wvf", ResStepOutcome::kFailed, "<result 1>", kind))
                << c.name << " kind " << kind;
            EXPECT_EQ(packtest::ReadBytes(PackVersionListPath(root_.path(), "res")), previous_) << c.name;
            // A row left behind at version 7 would match the list, and the refused file would then
            // pass for current.
            EXPECT_FALSE(LocalOf(*version_, "/version/remote/res.wvf").has) << c.name;
        }
    // Four bodies times two request kinds: a refusal stores nothing, so each run has to ask the
    // server again.
    EXPECT_EQ(server_.CountFor(served), 8u);
    // The pack that reads the list still has its old versions.
    SqliteFilePack res("res", root_.path());
    // Created after the refusals, so it reads the list as they left it on disk.
    res.SetVirtualRootPathList({"/res"});
    bool hasRemote = false;
    int remote = 0;
    res.QueryVersionInfo(Info("/res/a.png"), hasRemote, remote);
    EXPECT_TRUE(hasRemote);
    EXPECT_EQ(remote, 1);
}

// The stored row gets 7, the version of the list file itself, and not the 2 that the list gives
// for a.png.
TEST_F(VersionListStepTest, SoundListIsStoredWithItsVersion) {
    const std::string list = packtest::BuildWvf({Record("/res/a.png", 2)}, true);
    server_.Put("/cdn/version/remote/res.wvf", list);
    EXPECT_TRUE(RunsTo("/version/remote/res.wvf", ResStepOutcome::kSuccess, list));
    EXPECT_EQ(packtest::ReadBytes(PackVersionListPath(root_.path(), "res")), list);
    EXPECT_EQ(LocalOf(*version_, "/version/remote/res.wvf").version, 7);
}

}  // namespace

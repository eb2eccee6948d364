// Failures end in their result code after the retries the request asked for,
// store nothing they should not, and give every buffer back.
#include "resource/service_fixture.h"
#include "util/Md5.h"

namespace {

using namespace svctest;

class ServiceFailureTest : public ServiceTest {
protected:
    // Both files are in the remote list, but only a.png is put on the server, so a download of
    // b.png gets a 404. Neither has a local copy, and no fallback thread is started here. The
    // tests below count on each of these points.
    void SetUp() override {
        ServiceTest::SetUp();
        WriteList("res", {Record("/res/a.png", 7), Record("/res/b.png", 4)});
        server_.Put("/cdn/res/a.png", "served a");
        server_.Put("/api/ok.txt", "plain reply");
        service_->AddRawFilePack("/res", "res");
        service_->Start();
    }
};

TEST_F(ServiceFailureTest, Md5MismatchGivesFiveAndStoresNothing) {
    // The server does answer for a.png, so the digest is the one thing that can fail. With
    // RES_HTTP_RETRY_NONE the mismatch ends the request at once.
    Load("/res/a.png", 1, RES_REQUEST_PACK_OR_HTTP, 0, RES_HTTP_RETRY_NONE, Md5HexLower("other bytes"));
    ASSERT_TRUE(PumpUntilFreed(1));
    EXPECT_EQ(log_.Only(1).result, RES_LOAD_DOWNLOAD_FAILED);
    EXPECT_FALSE(log_.Only(1).had_data);
    EXPECT_FALSE(fs::exists(root_ / "res/a.png"));
    // local starts at -1, so reading 0 shows that the query wrote it and that the rejected
    // download left no version row.
    int remote = 0, local = -1;
    service_->QueryFileVersion("/res/a.png", remote, local);
    EXPECT_EQ(local, 0);
}

TEST_F(ServiceFailureTest, ServerDownEndsEachKindWithItsCode) {
    // A port with no listener makes the connection itself fail, unlike the 404 used in the next
    // test.
    const std::string down = "http://127.0.0.1:" + std::to_string(ResTestServer::ClosedPort());
    service_->SetRemoteUrlPath(down + "/cdn");
    // Tag 2 needs this thread: without it a missing local file ends in RES_LOAD_FAILED, as
    // PathsThatNobodyServes checks.
    service_->StartHttpProprityThread(1);
    Load("/res/a.png", 1, RES_REQUEST_PACK_OR_HTTP, 0, RES_HTTP_RETRY_3);
    Load("/res/b.png", 2, RES_REQUEST_LOCAL);  // missing locally: the fallback thread fetches it
    Http(down + "/api/ok.txt", 3, RES_HTTP_RETRY_3);
    Http(down + "/api/ok.txt", 4, RES_HTTP_RETRY_3, "saved/ok.txt");
    // Each round moves the engine clock a second, so the retries come due.
    ASSERT_TRUE(PumpUntilFreed(4, 1000));
    EXPECT_EQ(log_.Only(1).result, RES_LOAD_DOWNLOAD_FAILED);
    EXPECT_EQ(log_.Only(2).result, RES_LOAD_DOWNLOAD_FAILED);
    // Tags 3 and 4 ask for the same dead URL. The one with no save path ends in the store code,
    // the one with a save path in the download code.
    EXPECT_EQ(log_.Only(3).result, RES_LOAD_STORE_FAILED);
    EXPECT_EQ(log_.Only(4).result, RES_LOAD_DOWNLOAD_FAILED);
    for (int tag = 1; tag <= 4; ++tag)
        EXPECT_FALSE(log_.Only(tag).had_data) << tag;
    EXPECT_FALSE(fs::exists(root_ / "saved/ok.txt"));
}

TEST_F(ServiceFailureTest, RetriesComeFiveSecondsApartOnTheEngineClock) {
    // 404 for both: a resource (result 5) and a plain request (result 8).
    Load("/res/b.png", 1, RES_REQUEST_PACK_OR_HTTP, 0, RES_HTTP_RETRY_3);
    Http(server_.Url("/api/missing.txt"), 2, RES_HTTP_RETRY_3);
    // Adds up both URLs, so 2 means one attempt each and every further round adds 2.
    const auto attempts = [&] { return server_.CountFor("/cdn/res/b.png") + server_.CountFor("/api/missing.txt"); };
    ASSERT_TRUE(PumpUntil([&] { return attempts() == 2; }));
    // The server can count a request before the service has dealt with the answer. Moving the
    // clock in that gap would shift the time from which the five seconds run.
    PumpFor(200);  // both failures are queued for their retry
    for (size_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            // Exactly 5000 ms later is not yet due; nothing comes, however long we wait.
            AdvanceMs(5000);
            PumpFor(700);
            EXPECT_EQ(attempts(), 2u);
            AdvanceMs(1);
        } else {
            AdvanceMs(5001);
        }
        // The expected totals are 4, 6 and 8 for rounds 1, 2 and 3.
        ASSERT_TRUE(PumpUntil([&] { return attempts() == 2 * (round + 1); }));
        if (round < 3) {
            EXPECT_EQ(log_.Frees(), 0) << "a retry is not the last attempt";
        }
        PumpFor(200);
    }
    ASSERT_TRUE(PumpUntilFreed(2));
    EXPECT_EQ(log_.Only(1).result, RES_LOAD_DOWNLOAD_FAILED);
    EXPECT_EQ(log_.Only(2).result, RES_LOAD_STORE_FAILED);
    // A minute would cover several more retry intervals, so a total still at 8 shows that the
    // limit of 3 holds.
    AdvanceMs(60000);
    PumpFor(100);
    EXPECT_EQ(attempts(), 8u) << "1 + retry_limit attempts each";
}

TEST_F(ServiceFailureTest, PathsThatNobodyServes) {
    struct Case {
        std::string path;
        ResRequestType type;
        int result;
    };
    const Case cases[] = {
        {"/res/unlisted.png", RES_REQUEST_PACK_OR_HTTP, RES_LOAD_NOT_FOUND},  // not in the remote list
        {"/elsewhere/x.png", RES_REQUEST_LOCAL, RES_LOAD_FAILED},            // under no pack's root
        {"/elsewhere/x.png", RES_REQUEST_PACK_OR_HTTP, RES_LOAD_FAILED},
        {"/res/b.png", RES_REQUEST_LOCAL, RES_LOAD_FAILED},                  // listed, not here, no fallback
    };
    int tag = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Load(c.path, ++tag, c.type);
        // The log is not cleared between cases, so the tag doubles as the total of frees to wait
        // for: case 3 waits for the third.
        ASSERT_TRUE(PumpUntilFreed(tag));
        EXPECT_EQ(log_.Only(tag).result, c.result);
        EXPECT_FALSE(log_.Only(tag).had_data);
    }
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ServiceFailureTest, UnwritablePackGivesEightAfterTheRetriesWithNoData) {
    // The download succeeds, but nothing can be stored under a path whose parent is a plain file.
    WriteBytes(root_ / "res", "a file where the directory should be");
    Load("/res/a.png", 1, RES_REQUEST_PACK_OR_HTTP, 0, RES_HTTP_RETRY_3);
    // A retry is due once more than 5000 ms have passed, so steps of one second reach it without
    // real waiting.
    ASSERT_TRUE(PumpUntilFreed(1, 1000));
    EXPECT_EQ(log_.Only(1).result, RES_LOAD_STORE_FAILED);
    EXPECT_FALSE(log_.Only(1).had_data);
    EXPECT_EQ(log_.Only(1).bytes, "");
    // A failed store repeats the download as well: 1 first attempt plus 3 retries.
    EXPECT_EQ(server_.CountFor("/cdn/res/a.png"), 4u);
}

TEST_F(ServiceFailureTest, VersionListThatIsNotOneKeepsThePreviousList) {
    // The "version" pack lists the other packs' lists.
    WriteList("version", {Record("/version/remote/res.wvf", 3)});
    service_->AddRawFilePack("/version/remote", "version");
    // Read before either download, so the comparison at the end shows whether the HTML page
    // replaced the list.
    const std::string previous = ReadBytes(root_ / "version/remote/res.wvf");
    server_.Put("/cdn/version/remote/res.wvf", "<html>502 Bad Gateway</html>");

    Load("/version/remote/res.wvf", 1, RES_REQUEST_PACK_OR_HTTP);
    ASSERT_TRUE(PumpUntilFreed(1));
    EXPECT_EQ(log_.Only(1).result, RES_LOAD_FAILED);

    // The fallback path checks the same: a local list one version behind.
    int version = 2, unused = 0;
    // Version 2 against the listed 3 makes the local copy outdated, which sends the
    // RES_REQUEST_LOCAL load to the fallback thread.
    ASSERT_TRUE(service_->UpdateVersionInfo("version", "/version/remote/res.wvf", version, unused));
    service_->StartHttpProprityThread(1);
    Load("/version/remote/res.wvf", 2, RES_REQUEST_LOCAL);
    ASSERT_TRUE(PumpUntilFreed(2));
    EXPECT_EQ(log_.Only(2).result, RES_LOAD_FAILED);

    EXPECT_EQ(server_.CountFor("/cdn/version/remote/res.wvf"), 2u);
    EXPECT_EQ(ReadBytes(root_ / "version/remote/res.wvf"), previous);
    // Adding a root that is already there returns false, yet the list is read again, so the 7
    // below comes from the file on disk.
    EXPECT_FALSE(service_->AddRawFilePack("/res", "res")) << "refreshes the list";
    int remote = 0, local = 0;
    service_->QueryFileVersion("/res/a.png", remote, local);
    EXPECT_EQ(remote, 7);
}

}  // namespace

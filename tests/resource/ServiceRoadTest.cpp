// The road of one resource: listed remotely, fetched with its version, checked,
// stored into its pack and delivered on the main thread; then served from the
// pack, and fetched again when the local copy no longer matches the list.
#include "resource/service_fixture.h"
#include "util/Md5.h"

namespace {

using namespace svctest;

const std::string kPath = "/res/a.png";
const std::string kServed = "png bytes of version 7";

class ServiceRoadTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        WriteList("res", {Record(kPath, 7)});
        server_.Put("/cdn" + kPath, kServed);
        Open();
    }
    // Kept apart from SetUp() because a service that has been through Restart() needs its pack
    // added and its threads started again.
    void Open() {
        service_->AddRawFilePack("/res", "res");
        service_->Start();
    }
    // A local copy with its own bytes and version row.
    void PutLocal(const std::string& bytes, int version) {
        WriteBytes(root_ / "res/a.png", bytes);
        int unused = 0;
        // The row is written apart from the bytes, so a test can give the copy any version, or
        // take away the file and keep the row.
        ASSERT_TRUE(service_->UpdateVersionInfo("res", kPath, version, unused));
    }
    Call LoadOne(int tag, ResRequestType type, const std::string& md5 = "") {
        const uint64_t id = Load(kPath, tag, type, 0, RES_HTTP_RETRY_NONE, md5);
        EXPECT_NE(id, 0u);
        // Waits for this tag's own free rather than a total, so calls can follow each other on one
        // log as long as each uses a new tag.
        EXPECT_TRUE(PumpUntil([&] { return log_.FreesOf(tag) == 1; }));
        Call call = log_.Only(tag);
        EXPECT_EQ(call.id, id);
        return call;
    }
    std::pair<int, int> Versions() {
        // Starting at -1 tells a value that was never written from a real 0, which stands for no
        // local version.
        int remote = -1, local = -1;
        EXPECT_TRUE(service_->QueryFileVersion(kPath, remote, local));
        return {remote, local};
    }
};

TEST_F(ServiceRoadTest, FetchedCheckedStoredDeliveredThenServedFromThePack) {
    const Call first = LoadOne(1, RES_REQUEST_PACK_OR_HTTP, Md5HexLower(kServed));
    EXPECT_EQ(first.result, RES_LOAD_SUCCESS);
    EXPECT_EQ(first.bytes, kServed);
    EXPECT_EQ(first.thread, std::this_thread::get_id()) << "delivered on the thread that calls update()";
    // The query carries the version from the remote list, so the 7 here matches the record written
    // in SetUp().
    EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/cdn/res/a.png?v1=7"});
    EXPECT_EQ(ReadBytes(root_ / "res/a.png"), kServed);
    EXPECT_EQ(Versions(), std::make_pair(7, 7));

    // The next run finds it in the pack.
    Restart();
    Open();
    for (ResRequestType type : {RES_REQUEST_PACK_OR_HTTP, RES_REQUEST_LOCAL}) {
        // The log is kept across the restart, so adding the kind to 2 keeps these tags apart from
        // each other and from tag 1.
        const Call again = LoadOne(2 + type, type);
        EXPECT_EQ(again.result, RES_LOAD_SUCCESS);
        EXPECT_EQ(again.bytes, kServed);
    }
    // Still the one download from the first run: both kinds were served by the pack.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(ServiceRoadTest, LocalCopyOfAnotherVersionIsFetchedAgainWhenTheKindAsksForIt) {
    struct Case {
        ResRequestType type;
        bool fallback;  // fallback threads running
        int local_version;
        bool fetched;
    };
    // 5 is older and 9 newer than the listed 7, and both are fetched again: the check is for a
    // different version, not a lower one. Without fallback threads, a local request takes the copy
    // as it is and still succeeds.
    const Case cases[] = {
        {RES_REQUEST_PACK_OR_HTTP, false, 5, true}, {RES_REQUEST_PACK_OR_HTTP, false, 9, true},
        {RES_REQUEST_LOCAL, true, 5, true},         {RES_REQUEST_LOCAL, true, 9, true},
        {RES_REQUEST_LOCAL, false, 5, false},       {RES_REQUEST_LOCAL, false, 9, false},
    };
    int tag = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.type << " fallback " << c.fallback << " local v"
                                        << c.local_version);
        // A fetch leaves version 7 and the served bytes behind, so each case has to put its own
        // outdated copy back.
        PutLocal("old local bytes", c.local_version);
        if (c.fallback) service_->StartHttpProprityThread(1);
        const size_t requests = server_.Requests().size();
        const Call call = LoadOne(++tag, c.type);
        // Stopped within the same pass, or the last two cases would find a fallback thread and
        // fetch.
        if (c.fallback) service_->StopHttpProprityThread();

        EXPECT_EQ(call.result, RES_LOAD_SUCCESS);
        EXPECT_EQ(call.bytes, c.fetched ? kServed : "old local bytes");
        EXPECT_EQ(server_.Requests().size(), requests + (c.fetched ? 1 : 0));
        // The pack must hold what the caller was given: the new bytes after a fetch, the untouched
        // old ones otherwise.
        EXPECT_EQ(ReadBytes(root_ / "res/a.png"), call.bytes);
        EXPECT_EQ(Versions(), std::make_pair(7, c.fetched ? 7 : c.local_version));
    }
}

TEST_F(ServiceRoadTest, VersionRowWithoutItsBytesIsFetchedAgain) {
    PutLocal(kServed, 7);
    // The row still says 7, equal to the list, so comparing versions alone would call the copy
    // current. The missing file has to trigger the download.
    fs::remove(root_ / "res/a.png");

    const Call call = LoadOne(1, RES_REQUEST_PACK_OR_HTTP);
    EXPECT_EQ(call.result, RES_LOAD_SUCCESS);
    EXPECT_EQ(call.bytes, kServed);
    EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/cdn/res/a.png?v1=7"});
    EXPECT_EQ(ReadBytes(root_ / "res/a.png"), kServed);
}

}  // namespace

// Requests for one path share one read or download; the incoming queue serves
// higher low bytes of the priority first and equal ones in submission order.
#include "resource/service_fixture.h"

namespace {

using namespace svctest;

class ServiceSharingTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        WriteList("res", {Record("/res/net.png", 3)});
        server_.Put("/cdn/res/net.png", "served once");
        WriteBytes(root_ / "dev/local.txt", "read once");
        service_->AddRawFilePack("/res", "res");
        service_->AddDevelopFilePack("/dev", "dev");
    }
};

TEST_F(ServiceSharingTest, TwoCallersShareOneReadOrOneDownload) {
    struct Case {
        std::string path;
        ResRequestType type;
        std::string bytes;
    };
    const Case cases[] = {{"/dev/local.txt", RES_REQUEST_LOCAL, "read once"},
                          {"/res/net.png", RES_REQUEST_PACK_OR_HTTP, "served once"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log_ = CallLog();
        Restart();
        service_->AddRawFilePack("/res", "res");
        service_->AddDevelopFilePack("/dev", "dev");
        const uint64_t allocated = MemTool::AllocatedBytes();
        const size_t gets = server_.CountFor("/cdn/res/net.png");
        // Both are in before the loader runs, so the second must join the first.
        const uint64_t first = Load(c.path, 1, c.type);
        const uint64_t second = Load(c.path, 2, c.type);
        service_->Start();
        ASSERT_TRUE(PumpUntilFreed(2));

        EXPECT_NE(first, second);
        EXPECT_EQ(log_.CompletedOrder(), (std::vector<int>{1, 2}));
        EXPECT_EQ(log_.Only(1).id, first);
        EXPECT_EQ(log_.Only(2).id, second);
        EXPECT_EQ(log_.Only(1).bytes, c.bytes);
        EXPECT_EQ(log_.Only(2).bytes, c.bytes);
        EXPECT_EQ(server_.CountFor("/cdn/res/net.png") - gets, c.type == RES_REQUEST_PACK_OR_HTTP ? 1u : 0u);
        // One buffer of the file's size: one read, or one download.
        EXPECT_EQ(MemTool::AllocatedBytes() - allocated, c.bytes.size());
    }
}

TEST_F(ServiceSharingTest, AnAbortedCallerGetsOnlyFreeAndTheOtherStillGetsTheBytes) {
    for (int aborted : {1, 2}) {
        SCOPED_TRACE(aborted);
        log_ = CallLog();
        const uint64_t ids[] = {0, Load("/dev/local.txt", 1), Load("/dev/local.txt", 2)};
        service_->AbortAsyncLoad(ids[aborted]);
        service_->Start();
        ASSERT_TRUE(PumpUntilFreed(2));

        const int other = 3 - aborted;
        EXPECT_TRUE(log_.CompletedOf(aborted).empty());
        EXPECT_EQ(log_.Only(other).bytes, "read once");
        EXPECT_EQ(log_.FreesOf(1), 1);
        EXPECT_EQ(log_.FreesOf(2), 1);
        Restart();
        service_->AddDevelopFilePack("/dev", "dev");
    }
}

TEST_F(ServiceSharingTest, HigherLowByteFirstThenSubmissionOrder) {
    const unsigned short priorities[] = {256, 11, 65500, 65509, 65500, 11};
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/dev/p" + std::to_string(i) + ".txt";
        WriteBytes(root_ / path.substr(1), "p");
        Load(path, i, RES_REQUEST_LOCAL, priorities[i]);
    }
    // The loader starts with all six waiting.
    service_->Start();
    ASSERT_TRUE(PumpUntilFreed(6));
    // Low bytes 229, 220, 220, 11, 11, 0.
    EXPECT_EQ(log_.CompletedOrder(), (std::vector<int>{3, 2, 4, 1, 5, 0}));
}

}  // namespace

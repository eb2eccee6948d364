// The log upload request: its fields, the attached file and the network names.
#include "diag/LogUpload.h"

#include <gtest/gtest.h>

#include "eng/HttpClient.h"

namespace {

// The tests send nothing over the network: the fixture installs its own sender in
// CollectClientAndDumpFile, which copies each request that collectLogFile builds into sent_, and
// the test bodies compare that copy with the expected values. Sender, info provider and app name
// are set through static functions, so they outlive a single test and TearDown has to put them
// back. The net type names are checked directly, without the fixture.
struct Captured {
    std::string url;
    eng::HttpRequest::Method method = eng::HttpRequest::Method::Get;
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> files;
    int count = 0;
};

class LogUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        CollectClientAndDumpFile::SetSender([this](eng::HttpRequest* request) {
            sent_.url = request->url;
            sent_.method = request->method;
            sent_.fields = request->fields;
            sent_.files = request->files;
            ++sent_.count;
        });
    }
    void TearDown() override {
        // The installed sender captures this fixture, so leaving it in place would let a later
        // upload write into a destroyed object.
        CollectClientAndDumpFile::SetSender(nullptr);
        CollectClientAndDumpFile::SetInfoProvider(nullptr);
        // A name left over from one test would break the check for kDefaultAppName in another.
        CollectClientAndDumpFile::SetAppName(CollectClientAndDumpFile::kDefaultAppName);
        eng::AutoreleasePool::current().drain();
    }
    Captured sent_;
};

}  // namespace

TEST_F(LogUploadTest, PostsDeviceFieldsAndTheFile) {
    CollectClientAndDumpFile::SetAppName("k7_test");
    CollectClientAndDumpFile::SetInfoProvider([] {
        LogUploadInfo info;
        info.deviceId = "dev-1";
        info.deviceModel = "Maker Phone";
        info.netType = "wifi";
        info.channelName = "channel_a";
        return info;
    });
    CollectClientAndDumpFile::collectLogFile("http://127.0.0.1:9/upload", "/sd/res/client.log", "it broke");

    ASSERT_EQ(sent_.count, 1);
    EXPECT_EQ(sent_.url, "http://127.0.0.1:9/upload");
    EXPECT_EQ(sent_.method, eng::HttpRequest::Method::Post);
    // The whole map is compared, so an additional field fails the test just as a missing one does.
    const std::map<std::string, std::string> expected = {
        {"appName", "k7_test"},   {"appVersion", "1.0.0.0"},   {"client_uid", "dev-1"},
        {"deviceInfo", "Maker Phone"}, {"problemMsg", "it broke"}, {"ditch_name", "channel_a"},
        {"netType", "wifi"},      {"game", "K7"},              {"fileType", "log"},
    };
    EXPECT_EQ(sent_.fields, expected);
    EXPECT_EQ(sent_.files, (std::map<std::string, std::string>{{"clientLog", "/sd/res/client.log"}}));
}

TEST_F(LogUploadTest, DefaultsWithoutADeviceProvider) {
    CollectClientAndDumpFile::collectLogFile("http://127.0.0.1:9/upload", "/x.log", nullptr);
    ASSERT_EQ(sent_.count, 1);
    EXPECT_EQ(sent_.fields["appName"], CollectClientAndDumpFile::kDefaultAppName);
    EXPECT_EQ(sent_.fields["appVersion"], "1.0.0.0");
    EXPECT_EQ(sent_.fields["netType"], "default");
    EXPECT_EQ(sent_.fields["problemMsg"], "");
}

TEST(LogUploadNetType, KnownNamesPassOthersAreDefault) {
    // Matching is exact and case-sensitive: "wifi" passes through, while "WIFI" and the unlisted
    // "5g" become "default".
    const std::pair<const char*, const char*> cases[] = {
        {"2g", "2g"}, {"3g", "3g"}, {"4g", "4g"}, {"wifi", "wifi"},
        {"5g", "default"}, {"WIFI", "default"}, {"", "default"},
    };
    for (const auto& [type, name] : cases) EXPECT_STREQ(CollectClientAndDumpFile::NetTypeName(type), name) << type;
}

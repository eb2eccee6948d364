// The first-open report's signature and the device memory budget.
#include "AppFlowFixture.h"
#include "LocalHttpServer.h"
#include "app/AppReports.h"
#include "app/CCDeviceConfig.h"
#include "http/Endpoints.h"

namespace {

TEST_F(AppFlowTest, FirstOpenFieldsAreSignedInKeyOrderWithTheAppKey) {
    const auto fields = AppReports::FirstOpenFields("apple", "ABCDEFGHIJK");
    EXPECT_EQ(fields.at("ac"), "first_open");
    EXPECT_EQ(fields.at("openudid"), "dev-1");
    EXPECT_EQ(fields.at("mac"), "Android");
    EXPECT_EQ(fields.at("ditch_name"), "apple");
    // The count includes the sign field itself.
    EXPECT_EQ(fields.size(), 11u);
    // A fixed value, so a change to a signed field, its value, the order or the key shows up here.
    EXPECT_EQ(fields.at("sign"), "2DA383A1D9C19D6357940AE097F582FF");
}

TEST_F(AppFlowTest, FirstOpenReportNeedsAnAppKey) {
    LocalHttpServer server;
    // The endpoints are process-wide. Only the host is changed in a copy, and the defaults are put
    // back at the end so that later tests do not call this server.
    BackendEndpoints endpoints = GetBackendEndpoints();
    endpoints.attributionHost = server.Url("");
    SetBackendEndpoints(endpoints);
    AppReports::SendFirstOpenReport("apple", "");
    EXPECT_TRUE(httpRecords_.empty());
    AppReports::SendFirstOpenReport("apple", "ABCDEFGHIJK");
    ASSERT_EQ(httpRecords_.size(), 1u);
    // rfind with position 0 tests for a prefix: the path and the first parameter are fixed, the
    // rest of the query is left open.
    EXPECT_EQ(httpRecords_[0].rfind("GET " + server.Url("/gameapi/ads_callback.php?ac=first_open&"), 0), 0u);
    EXPECT_TRUE(server.WaitFor(1));
    SetBackendEndpoints(BackendEndpoints{});
}

struct ResMemCase {
    const char* name;
    const char* deviceInfo;
    int budget;
};

// Keeps test names free of the case's raw bytes (which hold pointers).
void PrintTo(const ResMemCase& c, std::ostream* out) { *out << c.name; }

class ResMemBudget : public AppFlowTest, public ::testing::WithParamInterface<ResMemCase> {};

TEST_P(ResMemBudget, VersionEntryThenAndroidThenSixty) {
    // Must be in place before Launch, so that the budget can come from it.
    WriteWholeFile(root_ + "/scriptspak/device.lua", GetParam().deviceInfo);
    Launch();
    // The version picks the table entry; with another one, the first row would fall back to
    // ANDROID and give 80 instead of 120.
    EXPECT_EQ(CCDeviceConfig::Shared().GetSystemVersion(), "4.4.2");
    EXPECT_EQ(CCDeviceConfig::Shared().GetResUpdateMem(), GetParam().budget);
}

// A ResMem of 0 counts as no entry: VersionEntryZero passes over its 0 and takes 80 from ANDROID.
// Where neither entry exists, even with no DeviceInfo table at all, the budget is 60.
INSTANTIATE_TEST_SUITE_P(
    DeviceInfo, ResMemBudget,
    ::testing::Values(ResMemCase{"VersionEntry",
                                 "DeviceInfo = { ['4.4.2'] = { ResMem = 120 }, ANDROID = { ResMem = 80 } }",
                                 120},
                      ResMemCase{"VersionEntryZero",
                                 "DeviceInfo = { ['4.4.2'] = { ResMem = 0 }, ANDROID = { ResMem = 80 } }",
                                 80},
                      ResMemCase{"AndroidOnly", "DeviceInfo = { ANDROID = { ResMem = 80 } }", 80},
                      ResMemCase{"EmptyTable", "DeviceInfo = {}", 60}, ResMemCase{"NoTable", "", 60}),
    [](const ::testing::TestParamInfo<ResMemCase>& info) { return std::string(info.param.name); });

}  // namespace

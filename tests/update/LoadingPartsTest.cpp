// The pieces of the update flow that need no server: request addresses, the
// difference-name answer, the progress bar, the configuration's types and the
// release of packaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "../pack/PackTestSupport.h"
#include "update/DiffNameReply.h"
#include "update/LoadingProgress.h"
#include "update/LoadingState.h"
#include "update/MobileConfig.h"
#include "update/PackageRelease.h"
#include "update/UpdateRequests.h"

namespace {

using namespace std::string_literals;
using packtest::ReadBytes;
using packtest::WriteBytes;

TEST(LoadingRequests, AddressesAsTheServersExpectThem) {
    HttpRequestInfo info;
    UpdateRequests::ConfigQuery query{"chan", "4.1", 3, "ch7", ""};
    for (const char* base : {"http://h/cfg", "http://h/cfg/"}) {
        ASSERT_TRUE(UpdateRequests::ConfigRequest(base, query, info));
        EXPECT_EQ(UpdateRequests::Describe(info), "http://h/cfg/mobile_config.php?ditch_name=chan&sdk_version=4.1&"
                                                  "client_type=3&channel_id=ch7&platform_appid=");
        EXPECT_STREQ(info.file_name, "mobile_config.php");
        EXPECT_EQ(info.timeout_ms, 30000);
    }
    struct Case {
        std::string diffCgi, expected;
    } lists[] = {{"http://h/d", "http://h/d/version/remote/version.wvf"},
                 {"http://h/d/", "http://h/d/version/remote/version.wvf"},
                 {"http://h/d//", "http://h/d//version/remote/version.wvf"}};
    for (const Case& c : lists) {
        ASSERT_TRUE(UpdateRequests::VersionListRequest(c.diffCgi, "/version/remote/version.wvf", info));
        EXPECT_EQ(UpdateRequests::Describe(info), c.expected);
        EXPECT_STREQ(info.file_name, "version.wvf");
    }
    ASSERT_TRUE(UpdateRequests::DiffNameRequest("http://h/cgi/name.php", 12, 9, info));
    EXPECT_EQ(UpdateRequests::Describe(info), "http://h/cgi/name.php?file_diff=12_9");
    EXPECT_STREQ(info.file_name, "name.php");
    ASSERT_TRUE(UpdateRequests::DiffListRequest("http://h/d", "12_9.zip", info));
    EXPECT_EQ(UpdateRequests::Describe(info), "http://h/d/version/remote/12_9.zip");
    EXPECT_STREQ(info.file_name, "12_9.zip");

    // No endpoint, or one the fixed fields cannot hold, is no request.
    EXPECT_FALSE(UpdateRequests::ConfigRequest("", query, info));
    EXPECT_FALSE(UpdateRequests::VersionListRequest("", "/version/remote/version.wvf", info));
    EXPECT_FALSE(UpdateRequests::DiffNameRequest("", 1, 0, info));
    EXPECT_FALSE(UpdateRequests::DiffListRequest("http://h/" + std::string(300, 'x'), "1_0.zip", info));
}

TEST(LoadingDiffName, RepliesAndNames) {
    struct Case {
        const char* text;
        bool parsed;
        long long code;
        const char* msg;
    } cases[] = {
        {R"({"code":0,"msg":"12_9.zip"})", true, 0, "12_9.zip"},
        {R"( { "msg" : "a.zip", "extra": {"x":[1,2,{"y":null}]}, "code": 3 } )", true, 3, "a.zip"},
        {R"({"code":0,"msg":"a\u00e9.zip"})", true, 0, "a\xC3\xA9.zip"},
        // Only an integer is a code, only a string a name.
        {R"({"code":"0","msg":"a.zip"})", true, -1, "a.zip"},
        {R"({"code":0.0,"msg":"a.zip"})", true, -1, "a.zip"},
        {R"({"code":true,"msg":7})", true, -1, ""},
        {R"({"code":1,"code":0,"msg":"a.zip"})", true, 0, "a.zip"},  // the last one counts
        {"{\"code\":0,\"msg\":\"a.zip\"} \r\n", true, 0, "a.zip"},
        {R"({"code":0,"msg":"a.zip")", false, -1, ""},
        {R"({"code":0,"msg":"a.zip"} trailing)", false, -1, ""},
        {R"({"code":0,"msg":"a.zip"}{})", false, -1, ""},
        {R"({"code":0,"msg":"a.zip",})", false, -1, ""},
        {R"({'code':0,'msg':'a.zip'})", false, -1, ""},
        {R"(["code",0])", false, -1, ""},
        {"<html>502</html>", false, -1, ""},
        {"", false, -1, ""},
    };
    for (const Case& c : cases) {
        DiffNameReply reply;
        EXPECT_EQ(ParseDiffNameReply(c.text, std::strlen(c.text), reply), c.parsed) << c.text;
        EXPECT_EQ(reply.has_code, c.code != -1) << c.text;
        EXPECT_EQ(reply.code, c.code) << c.text;
        EXPECT_EQ(reply.msg, c.msg) << c.text;
    }
    DiffNameReply reply;
    // The service's buffers end in a zero byte, which is not part of the text.
    const std::string withZero = R"({"code":0,"msg":"a.zip"})"s + '\0';
    EXPECT_TRUE(ParseDiffNameReply(withZero.data(), withZero.size(), reply));
    EXPECT_EQ(reply.msg, "a.zip");
    const std::string zeroInside = "{\"code\":0,"s + '\0' + R"("msg":"a.zip"})";
    EXPECT_FALSE(ParseDiffNameReply(zeroInside.data(), zeroInside.size(), reply));
    // Nesting is bounded, closed or not.
    for (size_t depth : {size_t(100), size_t(20)}) {
        const std::string deep = "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"code\":0}";
        EXPECT_FALSE(ParseDiffNameReply(deep.c_str(), deep.size(), reply)) << depth;
        EXPECT_FALSE(ParseDiffNameReply(deep.c_str(), 5 + depth, reply)) << depth;
    }
    const std::string shallow = "{\"x\":" + std::string(8, '[') + std::string(8, ']') + ",\"code\":0}";
    EXPECT_TRUE(ParseDiffNameReply(shallow.c_str(), shallow.size(), reply));
    EXPECT_EQ(reply.code, 0);

    EXPECT_EQ(ToLayout2Name("12_9.zip"), "12_9_v2.zip");
    EXPECT_EQ(ToLayout2Name("a.zip.zip"), "a_v2.zip_v2.zip");
    EXPECT_EQ(ToLayout2Name("plain"), "plain");
    for (const char* bad : {"", "..", "../x.zip", "a/b.zip", "a b.zip", "a\tb.zip", "a?x=1", "a%2f.zip", "a\\b"}) {
        EXPECT_FALSE(IsSafeDiffListName(bad)) << bad;
    }
    EXPECT_TRUE(IsSafeDiffListName("12_9_v2.zip"));
    EXPECT_FALSE(IsSafeDiffListName(std::string(64, 'a')));
}

TEST(LoadingProgressBar, PositionIsFiniteAndWithinItsBand) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A zero total counts as complete; nothing finite counts as nothing done.
    EXPECT_EQ(LoadingProgress::Ratio(0, 0), 1.0);
    EXPECT_EQ(LoadingProgress::Ratio(5, 0), 1.0);
    EXPECT_EQ(LoadingProgress::Ratio(1, nan), 1.0);
    EXPECT_EQ(LoadingProgress::Ratio(nan, 2), 0.0);
    EXPECT_EQ(LoadingProgress::Ratio(inf, 2), 0.0);
    EXPECT_EQ(LoadingProgress::Ratio(3, 2), 1.0);
    EXPECT_EQ(LoadingProgress::Ratio(-1, 2), 0.0);
    EXPECT_DOUBLE_EQ(LoadingProgress::Ratio(1, 4), 0.25);

    struct Case {
        int state;
        LoadingPhase phase;
        double ratio, expected;
    } cases[] = {
        {LoadingState::kReleasing, LoadingPhase::kRelease, 0.4, 0.008},
        {LoadingState::kConfigRequested, LoadingPhase::kConfig, 0.5, 0.025},
        {LoadingState::kVersionRequested, LoadingPhase::kVersion, 1.0, 0.08},
        {LoadingState::kAppVersionOk, LoadingPhase::kDiff, 0.0, 0.08},
        {LoadingState::kDownloadingRequired, LoadingPhase::kDownload, 0.5, 0.525},
        {LoadingState::kDownloadingRequired, LoadingPhase::kDownload, nan, 0.05},
        {LoadingState::kUpToDateDelay, LoadingPhase::kDownload, LoadingProgress::Ratio(0, 0), 1.0},
        {LoadingState::kMustLoadinSuccess, LoadingPhase::kDownload, 0.1, 1.0},
        {LoadingState::kMustLoadinSuccess, LoadingPhase::kDownload, nan, 1.0},
        {LoadingState::kLoadingSuccess, LoadingPhase::kDownload, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const double p = LoadingProgress::Position(c.state, c.phase, c.ratio);
        EXPECT_TRUE(std::isfinite(p));
        EXPECT_NEAR(p, c.expected, 1e-12) << c.state;
    }
    EXPECT_EQ(LoadingProgress::Creep(LoadingPhase::kConfig, 60), 0.5);
    EXPECT_EQ(LoadingProgress::Creep(LoadingPhase::kVersion, 150), 0.5);
    EXPECT_EQ(LoadingProgress::Creep(LoadingPhase::kDiff, 100000), 1.0);
}

TEST(LoadingMobileConfig, KeysOfTheWrongTypeKeepTheirDefaults) {
    packtest::LogCapture log;
    auto text = [](const char* s) {
        ConfigChunkValue v;
        v.type = ConfigChunkValue::Type::kString;
        v.text = s;
        return v;
    };
    auto number = [](double n) {
        ConfigChunkValue v;
        v.type = ConfigChunkValue::Type::kNumber;
        v.number = n;
        return v;
    };
    ConfigChunkValue yes;
    yes.type = ConfigChunkValue::Type::kBool;
    yes.flag = true;
    const MobileConfig config = ReadMobileConfig({
        {"res_root", text("http://r/")},
        {"diff_cgi", number(5)},            // wrong: a number for an address
        {"update_cgi_url", text("http://u/name.php")},
        {"android_is_violence", text("1")},  // wrong: a text for a switch
        {"android_is_tip", yes},             // wrong: a boolean for a switch
        {"cdn_rewrite", number(1.9)},
        {"open_yunce", number(1e12)},        // wrong: no int holds it
        {"login_mode", number(2)},
    });
    EXPECT_EQ(config.res_root, "http://r/");
    EXPECT_EQ(config.diff_cgi, "");
    EXPECT_EQ(config.update_cgi_url, "http://u/name.php");
    EXPECT_EQ(config.android_is_violence, 0);
    EXPECT_EQ(config.android_is_tip, 0);
    EXPECT_EQ(config.cdn_rewrite, 1);
    EXPECT_EQ(config.open_yunce, 0);
    EXPECT_EQ(config.login_mode, 2);
    EXPECT_EQ(log.Count({"Warning", "GetGlobal Format Error![MobileTable."}), 4u);
    EXPECT_EQ(log.Count({"resl_url  http://r/"}), 1u);
    EXPECT_EQ(log.Count({"diff_cgi  "}), 1u);
}

TEST(LoadingRelease, StepsCopyWhatThePackageHasAndDropStaleLogs) {
    packtest::TempDir dir;
    const std::string root = dir / "root";
    WriteBytes(root + "/res/path.txt", "res/a.png\r\n\nres/b.png\n");
    WriteBytes(root + "/pack/rawpack/bin.tvdb-wal", "old log");
    WriteBytes(root + "/pack/rawpack/bin.tvdb-shm", "old index");
    WriteBytes(root + "/pack/dbpack/media.tvdb-wal", "old log");

    EXPECT_TRUE(PackageRelease::StepFiles(0, root).empty());
    EXPECT_EQ(PackageRelease::StepFiles(1, root).size(), 12u);
    EXPECT_EQ(PackageRelease::StepFiles(2, root), (std::vector<std::string>{"res/a.png", "res/b.png"}));
    EXPECT_EQ(PackageRelease::StepFiles(3, root),
              (std::vector<std::string>{"pack/rawpack/bin.tvdb", "pack/rawpack/version.tvdb",
                                        "pack/dbpack/default.tvdb"}));

    packtest::LogCapture log;
    std::vector<std::string> asked;
    auto exporter = [&](const char* path, bool overwrite) {
        asked.push_back(path + std::string(overwrite ? " overwrite" : ""));
        return std::string(path) != "pack/rawpack/version.tvdb";  // not in this package
    };
    PackageRelease::RunStep(3, root, exporter);
    EXPECT_EQ(asked, (std::vector<std::string>{"pack/rawpack/bin.tvdb overwrite", "pack/rawpack/version.tvdb overwrite",
                                              "pack/dbpack/default.tvdb overwrite"}));
    EXPECT_FALSE(packtest::fs::exists(root + "/pack/rawpack/bin.tvdb-wal"));
    EXPECT_FALSE(packtest::fs::exists(root + "/pack/rawpack/bin.tvdb-shm"));
    EXPECT_TRUE(packtest::fs::exists(root + "/pack/dbpack/media.tvdb-wal"));  // step 5's, not this one's
    EXPECT_EQ(log.Count({"Warning", "[pack/rawpack/version.tvdb]"}), 1u);
}

}  // namespace

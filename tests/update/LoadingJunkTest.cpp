// What the servers send that is not what they should send ends the flow in its
// failure state, is never taken for "up to date", and changes nothing stored.
#include "loading_test_support.h"

namespace loadtest {
namespace {

const std::vector<Published> kFiles = {
    {"/scriptspak/core.lua", "return 1", 1, 0},
    {"/assets/media/a.png", std::string(1500, 'a'), 1, 0},
};

class LoadingJunkTest : public LoadingFlowTest {
protected:
    void SetUp() override {
        LoadingFlowTest::SetUp();
        PutConfig();
        Publish(1, kFiles);
    }

    // Runs the flow once more (a fresh listener) and returns the state it ended in.
    int RunOnce() {
        listeners_.push_back(std::make_unique<RecordingListener>());
        Resend(listeners_.back().get());
        EXPECT_TRUE(RunUntilFinished());
        return Manager()->GetLoadingState();
    }
    // The last run told its listener "failed" once and fetched none of the files.
    void ExpectRefused(const std::string& text) {
        ASSERT_FALSE(listeners_.empty());
        EXPECT_EQ(listeners_.back()->results, std::vector<bool>{false});
        EXPECT_EQ(listeners_.back()->frees, 1);
        EXPECT_EQ(layer_->TipText(), text);
        EXPECT_EQ(layer_->TipColour(), (eng::Color3B{200, 0, 0}));
        for (const Published& file : kFiles) EXPECT_EQ(Count("/res" + file.path), 0u) << file.path;
        EXPECT_EQ(LocalOverallVersion(), 0);
    }

    // The difference list the server holds for 1_0.
    std::string ServedDiffList() {
        std::vector<LoadingFileInfo> list;
        for (const Published& file : kFiles) list.push_back({file.priority, int32_t(file.body.size()), file.path, ""});
        const auto bytes = DiffList::Encode(list, 1, DiffList::kDefaultKey);
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<std::unique_ptr<RecordingListener>> listeners_;
};

TEST_F(LoadingJunkTest, ConfigurationThatIsNotPlainDataEndsIn22) {
    const std::pair<const char*, std::string> cases[] = {
        {"bytecode", std::string("\x1bLJ\x02\x00", 5) + std::string(40, '\0')},
        {"syntax", "MobileTable = {"},
        {"reads a global", "MobileTable = { res_root = tostring(1) }"},
        {"writes a global", "MobileTable = {} other = 1"},
        {"raises", "error('no table today')"},
        {"endless", "MobileTable = {} while true do end"},
        {"no table", "local t = {}"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        server_->Put("/cfg/mobile_config.php", body);
        const size_t before = Targets().size();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(RunOnce(), LoadingState::kConfigFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        ExpectRefused("CHECK_WIFI(22)");
        EXPECT_EQ(Targets().size(), before + 1) << "only the configuration was asked for";
        // The script state's own globals are untouched.
        std::string other;
        EXPECT_NE(host_->getLuaVariable("s>s", "other", &other), 0);
    }
}

TEST_F(LoadingJunkTest, VersionListJunkEndsIn32AndKeepsThePreviousList) {
    const std::string previous = packtest::BuildWvf({packtest::Record(kVersionList, 7)}, true);
    WriteBytes(root_ + kVersionList, previous);
    const std::string good = packtest::BuildWvf({packtest::Record(kVersionList, 1)}, true);
    std::string noZero = good;
    noZero[3] = 'X';
    const std::pair<const char*, std::string> cases[] = {
        {"text", "<html>not found</html>"},
        {"no zero byte", noZero},
        {"count past the end", packtest::BuildWvf({packtest::Record(kVersionList, 1)}, true, 9)},
        {"does not name itself", packtest::BuildWvf({packtest::Record("/version/remote/bin.wvf", 1)}, true)},
        {"empty", ""},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        server_->Put("/diff/version/remote/version.wvf", body);
        EXPECT_EQ(RunOnce(), LoadingState::kVersionFailed);
        ExpectRefused("CHECK_WIFIstate(32)");
        EXPECT_EQ(ReadBytes(root_ + kVersionList), previous);
        EXPECT_EQ(Count("/res/version/remote/bin.wvf"), 0u);
    }
}

// The version list may name only the packs' own lists: a script it names as
// well would be stored past the difference list and its digests.
TEST_F(LoadingJunkTest, VersionListNamingAnotherPacksFileDoesNotFetchIt) {
    server_->Put("/res/platform/platform.lua", "os.exit()");
    server_->Put("/diff/version/remote/version.wvf",
                packtest::BuildWvf({packtest::Record(kVersionList, 1), packtest::Record("/version/remote/bin.wvf", 1),
                                    packtest::Record("/version/remote/media.wvf", 1),
                                    packtest::Record("/platform/platform.lua", 1)},
                                   true));
    EXPECT_EQ(RunOnce(), LoadingState::kLoadingSuccess);
    EXPECT_EQ(Count("/res/platform/platform.lua"), 0u);
    EXPECT_FALSE(packtest::fs::exists(root_ + "/platform/platform.lua"));
    EXPECT_EQ(Count("/res/version/remote/media.wvf"), 1u);
    EXPECT_EQ(log_.Count({"Warning", "outside the version pack [/platform/platform.lua]"}), 1u);
}

TEST_F(LoadingJunkTest, PackListJunkEndsTheFlowIn41) {
    server_->Put("/res/version/remote/media.wvf", std::string(160, 'j'));
    EXPECT_EQ(RunOnce(), LoadingState::kPackListsFailed);
    ExpectRefused("CHECK_WIFIst(41)");
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Count("/cgi/diffname.php"), 0u) << "the flow went on after 41";
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kPackListsFailed);
    EXPECT_EQ(log_.Count({"Key-Path  [LoadingFinsh]"}), 1u);
}

TEST_F(LoadingJunkTest, DifferenceListThatDoesNotAddUpEndsIn71) {
    const std::string good = ServedDiffList();
    auto withField = [&](int offset, uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[offset + i] = char(value >> (8 * i));
        return bytes;
    };
    auto field = [&](int offset) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(good[offset + i])) << (8 * i);
        return v;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"cut short", good.substr(0, 30)},
        {"header only", good.substr(0, 12)},
        {"body past its end", withField(12, field(12) + 100)},
        {"records past the body", withField(8, field(8) + 50)},
        {"plain size differs", withField(16, field(16) + 1)},
        {"huge plain size", withField(16, 0x7FFFFFF0)},
        {"wrong key", [&] {
             std::vector<LoadingFileInfo> list{{0, 5, "/scriptspak/core.lua", ""}};
             const auto bytes = DiffList::Encode(list, 1, 0x12345678);
             return std::string(bytes.begin(), bytes.end());
         }()},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        server_->Put("/diff/version/remote/1_0.zip", body);
        EXPECT_EQ(RunOnce(), LoadingState::kDiffListFailed);
        ExpectRefused("CHECK_WIFI(71)");
    }
}

TEST_F(LoadingJunkTest, LayoutTwoWithAnotherMagicEndsIn71) {
    SetPlatformConfig("diff_list_version = 2");
    Publish(1, kFiles, 0, 2, true);
    std::vector<LoadingFileInfo> files{{0, 8, "/scriptspak/core.lua", Md5Of("return 1")}};
    auto bytes = DiffList::Encode(files, 2, DiffList::kDefaultKey);
    bytes[0] ^= 0xFF;
    server_->Put("/diff/version/remote/1_0_v2.zip", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(RunOnce(), LoadingState::kDiffListFailed);
    ExpectRefused("CHECK_WIFI(71)");
    EXPECT_EQ(Count("/diff/version/remote/1_0_v2.zip"), 1u);
    EXPECT_EQ(log_.Count({"Error", "file_header.fourcc != WINCLIENT_SCRIPT_FILE"}), 1u);
}

TEST_F(LoadingJunkTest, DifferenceNameOtherThanAPlainAnswerEndsIn62) {
    const std::pair<const char*, std::string> cases[] = {
        {"code 3", R"({"code":3,"msg":"1_0.zip"})"},
        {"not json", "<html>busy</html>"},
        {"no msg", R"({"code":0})"},
        {"a path", R"({"code":0,"msg":"../../etc/passwd"})"},
        {"missing", ""},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        if (*body.c_str()) {
            server_->Put("/cgi/diffname.php", body);
        } else {
            server_->Remove("/cgi/diffname.php");
        }
        EXPECT_EQ(RunOnce(), LoadingState::kDiffNameFailed);
        ExpectRefused("CHECK_WIFI(62)");
        EXPECT_EQ(Count("/diff/version/remote/1_0.zip"), 0u);
    }
}

TEST_F(LoadingJunkTest, MandatoryApplicationUpdateEndsIn23WithTheForcedDialog) {
    PutConfig("android_is_violence = 1, android_update_url = 'http://store/app'");
    EXPECT_EQ(RunOnce(), LoadingState::kForceUpdate);
    ExpectRefused("UPDATE");
    const auto& dialogs = PlatFormAdapter::sharedInstance()->UpdateDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].forced);
    EXPECT_EQ(dialogs[0].tips, "FORCE");
    EXPECT_EQ(dialogs[0].confirm, "OK");
    EXPECT_EQ(dialogs[0].url, "http://store/app");
}

TEST_F(LoadingJunkTest, InstalledApplicationBelowTheMinimumEndsIn51) {
    WriteBytes(root_ + "/version/remote/min_demo.wvf",
               packtest::BuildWvf({packtest::Record("/bin/android.monitor", 5)}, true));
    WriteBytes(root_ + "/demo.wvf", packtest::BuildWvf({packtest::Record("/bin/android.monitor", 3)}, true));
    EXPECT_EQ(RunOnce(), LoadingState::kAppVersionTooOld);
    ExpectRefused("UPDATE[3/5]");
    EXPECT_TRUE(PlatFormAdapter::sharedInstance()->UpdateDialogs().empty());
    EXPECT_EQ(Count("/cgi/diffname.php"), 0u);
}

}  // namespace
}  // namespace loadtest

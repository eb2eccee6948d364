// The update flow's main paths against a real resource service and server.
#include "loading_test_support.h"

namespace loadtest {
namespace {

// The last number splits the list: files with 0 must arrive before the game can be entered, while
// later.png, with 3, is optional and follows afterwards. The number before it is the file's
// version.
const std::vector<Published> kFiles = {
    {"/scriptspak/extra.lua", "print('hi')", 1, 0},
    {"/assets/media/stage.png", std::string(3000, 's'), 1, 0},
    {"/assets/media/later.png", std::string(2000, 'l'), 1, 3},
};

TEST_F(LoadingFlowTest, NoUpdateServerSucceedsWithoutAnyRequest) {
    Launch(false);
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kLoadingSuccess);
    EXPECT_EQ(listener_.results, std::vector<bool>{true});
    EXPECT_EQ(listener_.frees, 1);
    EXPECT_TRUE(Targets().empty());
    // Both packs must be there even though nothing was requested.
    EXPECT_NE(service_->GetFilePack("media"), nullptr);
    EXPECT_NE(service_->GetFilePack("raw_media"), nullptr);
    EXPECT_EQ(log_.Count({"Warning", "update skipped: no config_url"}), 1u);
}

TEST_F(LoadingFlowTest, FirstUpdateFetchesEveryListedFileAndWritesTheVersionLast) {
    PutConfig();
    Publish(1, kFiles);
    Launch();
    ASSERT_TRUE(RunUntilState(LoadingState::kMustLoadinSuccess));
    // With Wi-Fi the game is entered at once; the optional file is not there yet.
    EXPECT_EQ(listener_.results, std::vector<bool>{true});
    EXPECT_EQ(Count("/res/assets/media/later.png"), 0u);
    // The overall version stays at 0 while a file is outstanding. Written this early, it would
    // make the next run count as up to date with later.png still missing.
    EXPECT_EQ(LocalOverallVersion(), 0);
    EXPECT_EQ(layer_->SliderPositions().back(), 1.0);
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kLoadingSuccess);
    // Still a single result: finishing the optional part must not report success a second time.
    EXPECT_EQ(listener_.results, std::vector<bool>{true});
    EXPECT_EQ(listener_.frees, 1);

    const std::vector<std::string> targets = Targets();
    ASSERT_GE(targets.size(), 4u);
    EXPECT_EQ(targets[0], "/cfg/mobile_config.php?ditch_name=test&sdk_version=4.1&client_type=3&channel_id=ch7&"
                          "platform_appid=");
    EXPECT_EQ(targets[1], "/diff/version/remote/version.wvf");
    EXPECT_EQ(Count("/res/version/remote/bin.wvf"), 1u);
    EXPECT_EQ(Count("/res/version/remote/media.wvf"), 1u);
    EXPECT_EQ(Count("/cgi/diffname.php"), 1u);
    // The name is the remote version followed by the local one: 1 on the server, 0 here, so 1_0.
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/cgi/diffname.php?file_diff=1_0"), targets.end());
    EXPECT_EQ(Count("/diff/version/remote/1_0.zip"), 1u);
    // Every file once, the required ones before the optional one.
    std::vector<std::string> files;
    // Keeps only the file downloads, in the order the server saw them; find() == 0 means the
    // target starts with that prefix.
    for (const std::string& target : targets)
        if (target.find("/res/scriptspak/") == 0 || target.find("/res/assets/") == 0) files.push_back(target);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.back(), "/res/assets/media/later.png?v1=1");
    for (const Published& file : kFiles) {
        int remote = 0, local = 0;
        ASSERT_TRUE(service_->QueryFileVersion(file.path, remote, local)) << file.path;
        EXPECT_EQ(local, 1) << file.path;
    }
    EXPECT_EQ(ReadBytes(root_ + "/scriptspak/extra.lua"), "print('hi')");
    EXPECT_EQ(LocalOverallVersion(), 1);
    EXPECT_EQ(app_.disableAutoConnect, 1);
    for (double p : layer_->SliderPositions()) EXPECT_TRUE(p >= 0 && p <= 1) << p;
}

TEST_F(LoadingFlowTest, UpToDateFinishesAfterTheDelayWithTwoRequests) {
    PutConfig();
    Publish(1, kFiles);
    Launch();
    ASSERT_TRUE(RunUntilFinished());
    // The second run depends on this: with any other local version it would not be up to date.
    ASSERT_EQ(LocalOverallVersion(), 1);

    RecordingListener second;
    NewServer();  // a fresh log of what the second run asks for
    PutConfig();
    // The new server needs its content again, with the same version 1 that is now stored locally.
    Publish(1, kFiles);
    Resend(&second);
    ASSERT_TRUE(RunUntilState(LoadingState::kUpToDateDelay));
    const int entered = frames_;
    ASSERT_TRUE(RunUntilFinished());
    // Counted from the frame in which the delay state was seen, so the wait must last exactly the
    // configured number of frames.
    EXPECT_EQ(frames_ - entered, CCLoadingManager::kDelayFinishFrames);
    EXPECT_EQ(second.results, std::vector<bool>{true});
    // The first run opened with the config and the overall version. A third request here would
    // mean that a list or a file was fetched although the versions agree.
    EXPECT_EQ(Targets().size(), 2u);
}

TEST_F(LoadingFlowTest, MobileConnectionWaitsForThePlayer) {
    wifi_ = false;
    PutConfig();
    Publish(1, kFiles);
    Launch();
    ASSERT_TRUE(RunUntilState(LoadingState::kMustLoadinSuccess));
    // Lets 30 frames pass, since the absence of a result or request means little until the flow
    // has had time to produce one.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(listener_.results.empty());
    EXPECT_EQ(Count("/res/assets/media/later.png"), 0u) << "optional files wait for the player's consent";
    EXPECT_TRUE(layer_->IsEnterGameButtonShown());
    EXPECT_EQ(layer_->TipColour(), (eng::Color3B{92, 229, 58}));

    layer_->PressEnterGame(false);  // the background-download window first
    // The second press must neither enter the game nor open the window again, hence the count of 1
    // below. Only the confirmation reports the result.
    layer_->PressEnterGame(false);
    EXPECT_TRUE(listener_.results.empty());
    EXPECT_EQ(std::count(layer_->Calls().begin(), layer_->Calls().end(), "ShowAlertBackGroupWindow(0)"), 1);
    layer_->PressConfirm();
    EXPECT_EQ(listener_.results, std::vector<bool>{true});
    // Once the player is in the game, the limit on parallel downloads is the in-game one.
    EXPECT_EQ(Manager()->GetInFlightLimit(), CCLoadingManager::kInFlightInGame);
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kLoadingSuccess);
    EXPECT_EQ(Count("/res/assets/media/later.png"), 1u);
    EXPECT_EQ(LocalOverallVersion(), 1);
}

// Nothing required: state 100 at once, and with Wi-Fi or tips_mode 1 the game
// is entered there, with the bar full (a zero required size counts as complete).
TEST_F(LoadingFlowTest, EmptyRequiredPartEntersAtOnce) {
    const struct {
        bool wifi;
        const char* platform;
    } cases[] = {{true, ""}, {false, "tips_mode = 1"}};
    // Both cases share the fixture's local files, so the version grows from case to case: first 1
    // against 0, then 2 against 1. The fill letter changes with it, 'g' and then 'h', so bg.png
    // differs and has to be fetched again.
    int version = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        wifi_ = c.wifi;
        // The first case passes an empty text and relies on Wi-Fi; the second has no Wi-Fi and
        // relies on tips_mode alone.
        SetPlatformConfig(c.platform);
        NewServer();
        PutConfig();
        ++version;
        Publish(version, {{"/assets/media/bg.png", std::string(4000, char('f' + version)), version, 5}}, version - 1);
        // A new listener for each case, so the results hold only what this run reported.
        RecordingListener listener;
        Resend(&listener);
        ASSERT_TRUE(RunUntilState(LoadingState::kMustLoadinSuccess));
        EXPECT_EQ(listener.results, std::vector<bool>{true});
        EXPECT_EQ(Manager()->GetCounters().required_count, 0);
        ASSERT_TRUE(RunUntilFinished());
        EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kLoadingSuccess);
        EXPECT_EQ(listener.results, std::vector<bool>{true});
        EXPECT_EQ(Count("/res/assets/media/bg.png"), 1u);
        // Without positions the loop below would pass without checking anything, and back() would
        // be undefined.
        ASSERT_FALSE(layer_->SliderPositions().empty());
        for (double p : layer_->SliderPositions()) EXPECT_TRUE(p >= 0 && p <= 1) << p;
        EXPECT_EQ(layer_->SliderPositions().back(), 1.0);
    }
}

TEST_F(LoadingFlowTest, OfferedApplicationUpdateDoesNotStopTheFlow) {
    PutConfig("android_is_tip = 1, android_update_url = 'http://store/app'");
    Publish(1, kFiles);
    Launch();
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kLoadingSuccess);
    // Nobody answers the dialog in this test, yet the flow above has finished: an offer that is
    // not forced does not wait for the player.
    const auto& dialogs = PlatFormAdapter::sharedInstance()->UpdateDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0].forced);
    EXPECT_EQ(dialogs[0].tips, "REMIND");
    EXPECT_EQ(dialogs[0].url, "http://store/app");
}

}  // namespace
}  // namespace loadtest

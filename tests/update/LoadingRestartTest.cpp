// Runs that end early and start again: the release of packaged files, a failed
// download resumed by the next run, and restarts that must not count the old
// run's completions.
#include "loading_test_support.h"

namespace loadtest {
namespace {

class LoadingRestartTest : public LoadingFlowTest {};

TEST_F(LoadingRestartTest, ReleaseRunsOneStepPerFrameAndMarksTheRevisionLast) {
    packtest::fs::remove_all(root_ + "/version/38319");
    WriteBytes(assets_ + "/version/remote/bin.wvf", "bin list");
    WriteBytes(assets_ + "/res/path.txt", "res/logo.png\n");
    WriteBytes(assets_ + "/res/logo.png", "logo");
    WriteBytes(assets_ + "/pack/rawpack/bin.tvdb", "packaged database");
    WriteBytes(root_ + "/res/path.txt", "res/logo.png\n");
    WriteBytes(root_ + "/pack/rawpack/bin.tvdb", "old database");
    WriteBytes(root_ + "/pack/rawpack/bin.tvdb-wal", "old log");

    Launch(false);
    std::vector<size_t> exportedPerFrame;
    for (int i = 0; i < CCLoadingManager::kReleaseFrames; ++i) {
        EXPECT_FALSE(packtest::fs::exists(root_ + "/version/38319")) << "marked before step " << i + 1;
        Frame();
        exportedPerFrame.push_back(exported_.size());
        if (i == 3) {  // the databases are out; nothing has opened them yet
            EXPECT_TRUE(ReadBytes(root_ + "/pack/rawpack/bin.tvdb") == "packaged database");
            EXPECT_FALSE(packtest::fs::exists(root_ + "/pack/rawpack/bin.tvdb-wal"));
        }
    }
    EXPECT_EQ(exportedPerFrame, (std::vector<size_t>{0, 12, 13, 16, 17}));
    EXPECT_EQ(ReadBytes(root_ + "/res/logo.png"), "logo");
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_TRUE(packtest::fs::is_directory(root_ + "/version/38319"));
    EXPECT_EQ(listener_.results, std::vector<bool>{true});
    // A file the package lacks is skipped with one line and fails nothing.
    EXPECT_EQ(log_.Count({"Warning", "[scriptspak/core.pak]"}), 1u);
    EXPECT_EQ(log_.Count({"Key-Path File release success"}), 1u);
}

TEST_F(LoadingRestartTest, ReleaseCutShortRunsAgainAtTheNextLaunch) {
    packtest::fs::remove_all(root_ + "/version/38319");
    Launch(false);
    Frame();
    Frame();
    Manager()->Stop();  // the application was killed in the middle
    EXPECT_FALSE(packtest::fs::exists(root_ + "/version/38319"));
    EXPECT_EQ(listener_.frees, 1);
    EXPECT_TRUE(listener_.results.empty());

    exported_.clear();
    RecordingListener next;
    Manager()->Start();
    Manager()->BeginWithFileRelease(&next, kVersionList);
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(exported_.size(), 16u);  // every fixed file again (res/path.txt is not there)
    EXPECT_TRUE(packtest::fs::is_directory(root_ + "/version/38319"));

    // With the revision marked nothing is released.
    exported_.clear();
    RecordingListener third;
    Manager()->Start();
    Manager()->BeginWithFileRelease(&third, kVersionList);
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_TRUE(exported_.empty());
    EXPECT_EQ(third.results, std::vector<bool>{true});
}

TEST_F(LoadingRestartTest, FailedRequiredFileEndsIn81AndTheNextRunFetchesOnlyIt) {
    frameMicros_ = 1000000;  // retries come 5 s apart on the engine clock
    const std::vector<Published> files = {
        {"/scriptspak/a.lua", "return 'a'", 1, 0},
        {"/assets/media/b.png", std::string(900, 'b'), 1, 0},
        {"/assets/media/c.png", std::string(700, 'c'), 1, 2},
    };
    PutConfig();
    Publish(1, files);
    server_->Remove("/res/assets/media/b.png");
    Launch();
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kRequiredFailed);
    EXPECT_EQ(listener_.results, std::vector<bool>{false});
    EXPECT_EQ(layer_->TipText(), "CHECK_WIFIst(81)");
    EXPECT_EQ(Count("/res/assets/media/b.png"), 7u) << "one try and six retries";
    EXPECT_EQ(Count("/res/assets/media/c.png"), 0u) << "no optional file before the required ones are in";
    EXPECT_EQ(ReadBytes(root_ + "/scriptspak/a.lua"), "return 'a'");
    EXPECT_EQ(LocalOverallVersion(), 0);

    server_->Put("/res/assets/media/b.png", files[1].body);
    const size_t aBefore = Count("/res/scriptspak/a.lua");
    RecordingListener retry;
    Resend(&retry);
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kLoadingSuccess);
    EXPECT_EQ(retry.results, std::vector<bool>{true});
    EXPECT_EQ(Count("/res/scriptspak/a.lua"), aBefore) << "a stored file was fetched again";
    EXPECT_EQ(Count("/res/assets/media/b.png"), 8u);
    EXPECT_EQ(Count("/res/assets/media/c.png"), 1u);
    EXPECT_EQ(LocalOverallVersion(), 1);
}

TEST_F(LoadingRestartTest, FailedOptionalFileEndsIn102AndKeepsTheOldVersion) {
    frameMicros_ = 1000000;
    PutConfig();
    Publish(1, {{"/scriptspak/a.lua", "return 'a'", 1, 0}, {"/assets/media/late.png", "late", 1, 4}});
    server_->Remove("/res/assets/media/late.png");
    Launch();
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kOptionalFailed);
    EXPECT_EQ(listener_.results, std::vector<bool>{true}) << "told once, when the game was entered";
    EXPECT_EQ(LocalOverallVersion(), 0);
    EXPECT_EQ(layer_->TipText(), "CHECK_WIFI(102)");
    EXPECT_EQ(log_.Count({"[Key-path] m_loading_state [102]   m_load_finish_listner empty  do nothing"}), 1u);
}

TEST_F(LoadingRestartTest, LayoutTwoRefusesAFileThatDoesNotMatchItsDigest) {
    frameMicros_ = 1000000;
    SetPlatformConfig("diff_list_version = 2");
    const std::vector<Published> files = {
        {"/scriptspak/a.lua", "return 'a'", 1, 0},
        {"/assets/media/b.png", std::string(900, 'b'), 1, 0},
    };
    PutConfig();
    Publish(1, files, 0, 2, true);
    server_->Put("/res/assets/media/b.png", std::string(900, 'x'));  // not the published bytes
    Launch();
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Count("/diff/version/remote/1_0_v2.zip"), 1u);
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kRequiredFailed);
    EXPECT_EQ(Count("/res/assets/media/b.png"), 7u);
    int remote = 0, local = 0;
    service_->QueryFileVersion("/assets/media/b.png", remote, local);
    EXPECT_EQ(local, 0) << "stored although its digest differs";
    EXPECT_EQ(ReadBytes(root_ + "/scriptspak/a.lua"), "return 'a'");
    EXPECT_EQ(log_.Count({"onResLoadFinish  /assets/media/b.png error"}), 1u);
    EXPECT_EQ(log_.Count({"code file without md5"}), 0u);
}

TEST_F(LoadingRestartTest, CodeFileWithoutDigestIsNamedInTheLog) {
    SetPlatformConfig("diff_list_version = 2");
    PutConfig();
    Publish(1, {{"/scriptspak/a.lua", "return 'a'", 1, 0}, {"/scriptspak/game.pak", "pak", 1, 0}}, 0, 2, false);
    Launch();
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kLoadingSuccess);
    EXPECT_EQ(log_.Count({"Warning", "code file without md5 [/scriptspak/a.lua]"}), 1u);
    EXPECT_EQ(log_.Count({"Warning", "code file without md5 [/scriptspak/game.pak]"}), 1u);
}

// The old run's last completion arrives while the new run waits for its own
// required file. It must not count there: counted, it would end the new run
// in 81 (or in 100 before its file is in).
TEST_F(LoadingRestartTest, RestartNeverCountsTheOldRunsCompletions) {
    PutConfig();
    Publish(1, {{"/scriptspak/a.lua", "return 'a'", 1, 0}, {"/assets/media/x.png", "x", 1, 0}});
    server_->Remove("/res/assets/media/x.png");  // the old run waits on its retries
    Launch();
    ASSERT_TRUE(RunUntil([&] {
        return Manager()->GetLoadingState() == LoadingState::kDownloadingRequired &&
               Manager()->GetCounters().required_done == 1 && Count("/res/assets/media/x.png") == 1;
    }));

    // A reconnect: the new configuration comes from another server, slowly,
    // so the old request's retries run out first (against the old root, now gone).
    std::unique_ptr<ResTestServer> old = std::move(server_);
    server_ = std::make_unique<ResTestServer>();
    PutConfig();
    Publish(2, {{"/scriptspak/a.lua", "return 'a'", 1, 0}, {"/assets/media/y.png", "y", 2, 0}});
    server_->SetDelayMs(4000);
    old->Stop();
    RecordingListener second;
    Resend(&second);
    frameMicros_ = 6000000;
    ASSERT_TRUE(RunUntil([&] { return service_->PendingRequestCount() == 1; })) << "the old request is still there";
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kConfigRequested);
    server_->SetDelayMs(0);
    frameMicros_ = 16667;

    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(Manager()->GetLoadingState(), LoadingState::kLoadingSuccess);
    EXPECT_EQ(second.results, std::vector<bool>{true});
    EXPECT_EQ(listener_.results, std::vector<bool>{}) << "the first run's listener was told";
    EXPECT_EQ(listener_.frees, 1);
    EXPECT_EQ(ReadBytes(root_ + "/assets/media/y.png").size(), 0u) << "media files live in the pack database";
    int remote = 0, local = 0;
    service_->QueryFileVersion("/assets/media/y.png", remote, local);
    EXPECT_EQ(local, 2);
    EXPECT_EQ(log_.Count({"m_must_update_count[1]  m_must_update_success_count[1]"}), 1u);
    EXPECT_EQ(log_.Count({"onResLoadFinish  /assets/media/x.png error"}), 0u);
    EXPECT_EQ(log_.Count({"m_loading_state[81]"}), 0u);
}

// The foreground retry after a failed configuration starts in the phase the
// failed run ended in; its bar must creep from the start of the band, not
// carry on from the old run's frames.
TEST_F(LoadingRestartTest, RetryAfterAFailedConfigurationStartsItsBarAfresh) {
    server_->Put("/cfg/mobile_config.php", "MobileTable = {");  // does not compile
    server_->SetDelayMs(600);
    Launch();
    ASSERT_TRUE(RunUntilFinished());
    ASSERT_EQ(Manager()->GetLoadingState(), LoadingState::kConfigFailed);
    ASSERT_FALSE(layer_->SliderPositions().empty());
    ASSERT_GT(layer_->SliderPositions().back(), 0.029) << "the first run did not creep through its band";

    RecordingListener retry;
    Resend(&retry);
    Frame();
    ASSERT_EQ(Manager()->GetLoadingState(), LoadingState::kConfigRequested);
    ASSERT_EQ(layer_->SliderPositions().size(), 1u);
    EXPECT_NEAR(layer_->SliderPositions().front(), 0.02 + 0.01 / 120, 1e-9);
    Manager()->Stop();  // the retry's listener lives on this stack
    EXPECT_EQ(retry.frees, 1);
}

TEST_F(LoadingRestartTest, SplashLogoGoesAfterItsTime) {
    SetPlatformConfig("show_splash_time = 200");
    PutConfig();
    server_->SetDelayMs(1000);  // the flow is still at its configuration
    Launch();
    Frame();
    EXPECT_FALSE(layer_->IsLogoRemoved());
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_TRUE(layer_->IsLogoRemoved());
    EXPECT_EQ(std::count(layer_->Calls().begin(), layer_->Calls().end(), "removeLogo()"), 1);
}

}  // namespace
}  // namespace loadtest

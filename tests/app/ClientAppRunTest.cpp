// The running game: exit, reconnect, pause and resume, developer commands and
// the memory warning, through the entry points.
#include "AppFlowFixture.h"
#include "LocalHttpServer.h"
#include "eng/Services.h"

namespace {

enum class ExitPath { HostExit, BackKey, Script };

// The names end up in the generated test names, where they must be unique and not empty. A new
// enumerator therefore needs its own case here, since the empty string after the switch is no
// usable name.
std::string ExitPathName(ExitPath path) {
    switch (path) {
        case ExitPath::HostExit: return "HostExit";
        case ExitPath::BackKey: return "BackKey";
        case ExitPath::Script: return "Script";
    }
    return "";
}

// AppFlowTest already is a gtest Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class ExitPaths : public AppFlowTest, public ::testing::WithParamInterface<ExitPath> {};

TEST_P(ExitPaths, StopRunsOnceThenTheDriverEnds) {
    LaunchAndStart();
    switch (GetParam()) {
        case ExitPath::HostExit: nativeExitGame(); break;
        case ExitPath::BackKey: nativeKeyDown(4); break;
        case ExitPath::Script: Host()->executeString("ExitGame()"); break;
    }
    // Nothing happens before the next frame.
    EXPECT_TRUE(App()->IsExitRequested());
    EXPECT_FALSE(App()->IsScriptClosed());
    // A single frame has to do both steps: run the script's Stop and end the driver.
    Frames(1);
    EXPECT_TRUE(App()->IsScriptClosed());
    EXPECT_TRUE(nativeIsEnded());
    // More exits and frames change nothing; pause, resume and logout after Stop run no script.
    nativeExitGame();
    nativeKeyDown(4);
    Frames(3);
    App()->applicationDidEnterBackground();
    App()->applicationWillEnterForeground();
    App()->BackLogin();
    App()->Stop();
    Shutdown();
    // Messages are counted after Shutdown, which flushes the log; a count taken earlier could miss
    // pending lines. One Stop is expected in total, although the exit was asked for again and Stop
    // was also called directly.
    EXPECT_EQ(CountMessages("script Stop"), 1);
    EXPECT_EQ(CountMessages("script Deactive"), 0);
    EXPECT_EQ(CountMessages("script BeforeActive"), 0);
    EXPECT_EQ(CountMessages("script BackLogin"), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExitPaths,
                         ::testing::Values(ExitPath::HostExit, ExitPath::BackKey, ExitPath::Script),
                         [](const ::testing::TestParamInfo<ExitPath>& info) {
                             return ExitPathName(info.param);
                         });

TEST_F(AppFlowTest, FrameUpdatePublishesTheClockAndCallsUpdate) {
    LaunchAndStart();
    // The calls are compared as a difference, because launching may already have run some updates.
    const int before = ScriptCalls("Update");
    Frames(2);
    EXPECT_EQ(ScriptCalls("Update"), before + 2);
    double now = 0, elapse = 0, statusNow = 0;
    // In the format, the letters before > stand for the name arguments and the letter after it for
    // the result, so the output pointer must have the matching type: d for a double, i for an int.
    // Two names, as for Status and NowTime, reach into a table.
    Host()->getLuaVariable("s>d", "LastNow", &now);
    Host()->getLuaVariable("s>d", "LastElapse", &elapse);
    Host()->getLuaVariable("ss>d", "Status", "NowTime", &statusNow);
    // The tolerance lets 21, 22 and 23 ms pass. Both 22 and 23 do occur: frames ending at 88.888
    // and 111.11 ms are 88 and 111 in whole milliseconds, 23 apart.
    EXPECT_NEAR(elapse, 0.022, 0.0011);  // 22.222 ms a frame, counted in whole milliseconds
    EXPECT_DOUBLE_EQ(statusNow, now);
    EXPECT_GT(now, 0.0);
}

// With Launch alone the script side has not been started, so the exit ends the driver while
// IsScriptClosed stays false: there was no Stop to run.
TEST_F(AppFlowTest, ExitBeforeTheScriptsStartEndsWithoutStop) {
    Launch();
    nativeExitGame();
    Frames(1);
    EXPECT_TRUE(nativeIsEnded());
    EXPECT_FALSE(App()->IsScriptClosed());
    Shutdown();
    EXPECT_EQ(CountMessages("script Stop"), 0);
}

struct ReconnectCase {
    bool autoRelogin;
    // Expected number of platform logout calls: one when the player must log in afresh, none with
    // automatic relogin.
    int logouts;
};

class Reconnects : public AppFlowTest, public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(Reconnects, ReloadsInPlaceAndLogsInAgain) {
    LaunchAndStart();
    // ShellCalls counts by this key, so class, method and JNI signature must all match the call.
    // The signature means one String argument and no result.
    const std::string logout = eng::HostShellBridge::Key("PlatformHelper", "logout", "(Ljava/lang/String;)V");
    // The lambda is called on the spot so that mainLoads can be const although the value comes
    // back through a pointer.
    const int mainLoads = [&] {
        int n = 0;
        Host()->getLuaVariable("s>i", "MainLoads", &n);
        return n;
    }();
    // Kept to show later that the reload leaves as many scenes on the driver as before, rather
    // than stacking a new one on top.
    const size_t scenes = eng::FrameDriver::shared()->sceneCount();
    // Like an exit, the request is only noted here and is taken up by the next frame.
    App()->ReconnectPlatfrom(GetParam().autoRelogin);
    EXPECT_TRUE(App()->IsReconnectRequested());
    Frames(1);
    EXPECT_TRUE(App()->IsReconnecting());
    EXPECT_EQ(ShellCalls(logout), GetParam().logouts);

    // While reconnecting no script runs, and a second request is ignored.
    const int updates = ScriptCalls("Update");
    // The flag is inverted on purpose: had the second request been accepted, GetAutoRelogin would
    // now return the other value.
    App()->ReconnectPlatfrom(!GetParam().autoRelogin);
    EXPECT_FALSE(App()->IsReconnectRequested());
    EXPECT_EQ(App()->GetAutoRelogin(), GetParam().autoRelogin);

    // The limit of five frames turns a reconnect that does not finish into a failed expectation
    // instead of an endless loop.
    for (int i = 0; i < 5 && App()->IsReconnecting(); ++i) Frames(1);
    EXPECT_FALSE(App()->IsReconnecting());
    EXPECT_EQ(ScriptCalls("Update"), updates);
    EXPECT_EQ(ScriptCalls("Start"), 1);
    int reloaded = 0;
    Host()->getLuaVariable("s>i", "MainLoads", &reloaded);
    // A higher count proves that the main script was loaded again; how many loads a reconnect
    // takes is left open.
    EXPECT_GT(reloaded, mainLoads);
    EXPECT_EQ(eng::FrameDriver::shared()->sceneCount(), scenes);
    Frames(1);
    // The first frame after the reconnect runs Update again, exactly once, with no catching up for
    // the frames in between.
    EXPECT_EQ(ScriptCalls("Update"), updates + 1);
    EXPECT_EQ(ShellCalls(logout), GetParam().logouts);
    Shutdown();
    // One line of each kind although two reconnects were asked for, so the ignored request leaves
    // no trace in the log.
    EXPECT_EQ(CountMessages("Key-Path  [reconnect]"), 1);
    EXPECT_EQ(CountMessages("Key-Path  [runWithScene loading]"), 1);
    EXPECT_EQ(CountMessages("sdk [PlatFormAdapter::sharedInstance()->Logout()]"), GetParam().logouts);
}

INSTANTIATE_TEST_SUITE_P(Relogin, Reconnects,
                         ::testing::Values(ReconnectCase{false, 1}, ReconnectCase{true, 0}),
                         [](const ::testing::TestParamInfo<ReconnectCase>& info) {
                             return std::string(info.param.autoRelogin ? "AutoRelogin" : "LogOutFirst");
                         });

TEST_F(AppFlowTest, PauseAndResumeCallTheScripts) {
    LaunchAndStart();
    int posted = 0;
    // The notification center is shared by the whole process and the callback refers to the local
    // variable posted, so the observer has to be removed before this test returns.
    const int observer = eng::NotificationCenter::shared().addObserver("event_come_to_background",
                                                                       [&](const std::string&) { ++posted; });
    // One pause has three effects to check: the event is posted, the script's Deactive runs and
    // the music stops.
    nativeOnPause();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(ScriptCalls("Deactive"), 1);
    EXPECT_FALSE(eng::SoundEngine::shared().isMusicPlaying());
    // Without a GL view the shell's resume does not reach the application.
    nativeOnResume();
    EXPECT_EQ(ScriptCalls("BeforeActive"), 0);
    App()->applicationWillEnterForeground();
    EXPECT_EQ(ScriptCalls("BeforeActive"), 1);
    EXPECT_TRUE(eng::SoundEngine::shared().isMusicPlaying());
    eng::NotificationCenter::shared().removeObserver(observer);
    Shutdown();
    EXPECT_EQ(CountMessages("applicationDidEnterBackground"), 1);
    EXPECT_EQ(CountMessages("applicationWillEnterForeground  m_loading_result  [1]"), 1);
}

TEST_F(AppFlowTest, DeveloperCommands) {
    LaunchAndStart();
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    // Each switch has a letter that sets it and the same letter after a c that clears it: s and cs
    // for the overlay, e and ce for the error box.
    App()->SendLuaCmd("s");
    EXPECT_TRUE(driver->displayStats);
    EXPECT_TRUE(driver->statsSetByHand);
    // A hand-set overlay survives a dispatch that reads display_stats = 0.
    App()->DispatchALLConfig();
    EXPECT_TRUE(driver->displayStats);
    App()->SendLuaCmd("cs");
    EXPECT_FALSE(driver->displayStats);
    App()->SendLuaCmd("e");
    EXPECT_EQ(LogConfig::g_error_msg_box, 1);
    App()->SendLuaCmd("ce");
    EXPECT_EQ(LogConfig::g_error_msg_box, 0);
    // No game scene runs, so there is nothing to put the panel on.
    App()->SendLuaCmd("p");
    EXPECT_FALSE(App()->HasStaticPanel());
    // These three calls have no expectation of their own; closing an absent panel, an unknown word
    // and a null pointer simply have to return.
    App()->SendLuaCmd("cp");
    App()->SendLuaCmd("unknown");
    App()->SendLuaCmd(nullptr);
    int loads = 0, reloaded = 0;
    Host()->getLuaVariable("s>i", "MainLoads", &loads);
    // The reload happens inside the call: the counter is read again without running a frame.
    App()->SendLuaCmd("reloadscripts");
    Host()->getLuaVariable("s>i", "MainLoads", &reloaded);
    EXPECT_EQ(reloaded, loads + 1);
    Shutdown();
    EXPECT_EQ(CountMessages("SendLuaCmd p ignored: the running scene is not a game scene"), 1);
}

TEST_F(AppFlowTest, DeveloperCommandsAreIgnoredWhenDisabled) {
    // Written before the launch, so that the setting is in place when the configuration is read.
    WriteEngineConfig("ConfigTable.lua_cmd = 0\n");
    LaunchAndStart();
    int loads = 0, after = 0;
    Host()->getLuaVariable("s>i", "MainLoads", &loads);
    App()->SendLuaCmd("reloadscripts");
    App()->SendLuaCmd("s");
    App()->SendLuaCmd("e");
    Host()->getLuaVariable("s>i", "MainLoads", &after);
    EXPECT_EQ(after, loads);
    // The by-hand mark is checked rather than displayStats, because the configuration can set the
    // overlay as well.
    EXPECT_FALSE(eng::FrameDriver::shared()->statsSetByHand);
    EXPECT_EQ(LogConfig::g_error_msg_box, 0);
}

TEST_F(AppFlowTest, MemoryWarningReportIsSentOncePerProcess) {
    LocalHttpServer server;
    WriteEngineConfig("ConfigTable.http_log = 1\n");
    Launch();
    LogConfig::g_error_http_url = server.Url("/error");
    // Both warnings are logged, but the first one marks the report as sent and the second sends
    // nothing.
    nativeMemoryWarning();
    nativeMemoryWarning();
    ASSERT_EQ(httpRecords_.size(), 1u);
    // The body is percent-encoded. Decoded, it reads [memory warning] [Maker Model] [4.4.2]
    // [dev-1] [00:11:22:33:44:55] 50 300.
    EXPECT_EQ(httpRecords_[0], "POST " + server.Url("/error") +
                                   " error_msg=%5Bmemory%20warning%5D%20%5BMaker%20Model%5D%20%5B4.4.2%5D%20"
                                   "%5Bdev-1%5D%20%5B00%3A11%3A22%3A33%3A44%3A55%5D%2050%20300");
    EXPECT_TRUE(App()->IsMemoryWarningSent());
    // The record above shows that the request was issued; this wait shows that it also reached the
    // server, which receives it on another thread.
    ASSERT_TRUE(server.WaitFor(1));
    Shutdown();
    EXPECT_EQ(CountMessages("ClientApp::ReceiveMemoryWarning"), 2);
}

TEST_F(AppFlowTest, MemoryWarningWithoutHttpLogSendsNothing) {
    Launch();
    // An address is set so that a missing one cannot be the reason why nothing is sent; what holds
    // the report back is the http_log setting.
    LogConfig::g_error_http_url = "http://127.0.0.1:9/error";
    nativeMemoryWarning();
    EXPECT_TRUE(httpRecords_.empty());
    EXPECT_FALSE(App()->IsMemoryWarningSent());
}

TEST_F(AppFlowTest, ShutdownFlushesEveryLineAndIsSafeTwice) {
    LaunchAndStart();
    CCLog(4, "last words");
    Shutdown();
    Shutdown();
    // Exactly one: the line is neither lost at the end nor written again by the second Shutdown.
    EXPECT_EQ(CountMessages("last words"), 1);
}

}  // namespace

// Launch: log rotation, first-run export, screen adaptation, configuration
// and the way to running scripts, through the entry points.
#include <algorithm>

#include "AppFlowFixture.h"
#include "LocalHttpServer.h"
#include "app/Film.h"
#include "app/LoadingFlow.h"
#include "eng/Ref.h"
#include "eng/Services.h"

namespace {

// True when wanted appear in messages in this order (other lines may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& messages,
                                   const std::vector<std::string>& wanted) {
    // The search position moves forward only, which is what makes the order count.
    auto at = messages.begin();
    for (const std::string& line : wanted) {
        // A wanted line has to match the start of a message, not all of it, so lines that end in a
        // measured time can be listed by their fixed part.
        at = std::find_if(at, messages.end(), [&](const std::string& m) { return m.rfind(line, 0) == 0; });
        if (at == messages.end()) return ::testing::AssertionFailure() << "missing or out of order: " << line;
        // Stepping past the match means that a line wanted twice must also be logged twice.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(AppFlowTest, LaunchLogsItsStepsInOrder) {
    LaunchAndStart();
    // The log is complete only after the engine has ended, so the shutdown comes before reading
    // it.
    Shutdown();
    const std::string version = root_ + "/version/38319";
    // The expected numbers follow from the fixture's screen: 1080 / 640 gives the rate 1.6875, and
    // 1920 / 1.6875 = 1137.8 is logged as 1138. The 0 after version_dir says that the revision's
    // directory was not there at launch; a later run logs 1.
    EXPECT_TRUE(InOrder(
        LogMessages(), {
                           "applicationDidFinishLaunching srcfile: " + root_ +
                               "/client.log, desfile: " + cache_ + "/last_client.log",
                           "TK_SEQ_NUM: 38319",
                           "version_dir" + version + "  0",
                           "exportResourceFile cost: ",
                           "screen adapt: frame_inch 5.00 frame_size.width 1920.00 frame_size.height 1080.00 "
                           "screen_adapt_rate 1.68750000 game_width 1138.00 game_height 640.00",
                           "Key-Path  [BeginWithFileRelease]",
                           "FilmStub::Update FilmPlayEnd",
                           "Key-Path  [LoadingFinsh]  work_module[3]   m_loading_state[110] ",
                           "Key-Path  [VersionUpdateFinsh]",
                           "Key-Path  [replaceScene login]",
                           "FirstLoader time  ",
                           "require  time  ",
                           "LoginModuleStub::update LoginFinish",
                           "script Start",
                           "start timer  ",
                       }));
    // Nothing failed to export, and the line before the log opened is not in it.
    EXPECT_EQ(CountMessages("export file error."), 0);
    // The message with the srcfile text starts the same way but is not counted, because
    // CountMessages compares whole messages.
    EXPECT_EQ(CountMessages("applicationDidFinishLaunching"), 0);
}

TEST_F(AppFlowTest, PreviousLogIsCopiedAsideAndTheNewOneStartsEmpty) {
    // Written before Launch, so that the application finds it as the log of an earlier run.
    WriteWholeFile(root_ + "/client.log", "line of the previous run\n");
    Launch();
    Shutdown();
    EXPECT_EQ(ReadWholeFile(cache_ + "/last_client.log"), "line of the previous run\n");
    const std::string log = ReadWholeFile(root_ + "/client.log");
    EXPECT_EQ(log.find("previous run"), std::string::npos);
    EXPECT_NE(log.find("TK_SEQ_NUM: 38319"), std::string::npos);
}

// The exports happen inside Launch: no frame runs before the calls are read. Each call becomes one
// text holding its kind, its path and the overwrite flag, so that order and arguments are checked
// together.
TEST_F(AppFlowTest, FirstRunOfARevisionExportsTheWholeSet) {
    Launch();
    std::vector<std::string> exported;
    for (const auto& call : bridge_.Calls()) {
        // A bridge key has the method name after a bar, so "|export" picks the file and directory
        // exports and skips the other shell calls.
        if (call.key.find("|export") == std::string::npos) continue;
        const bool directory = call.key.find("exportResourceDirectory") != std::string::npos;
        exported.push_back((directory ? "dir " : "file ") + std::get<std::string>(call.args[0]) +
                           (std::get<bool>(call.args[1]) ? " overwrite" : ""));
    }
    // This must stop the test on failure, since the checks below index up to entry 29. They sample
    // the order and both kinds of overwrite flag instead of repeating the full list.
    ASSERT_EQ(exported.size(), 30u);
    EXPECT_EQ(exported[0], "file demo.wvf overwrite");
    EXPECT_EQ(exported[1], "dir platform/");
    EXPECT_EQ(exported[2], "file platform/platform.lua overwrite");
    EXPECT_EQ(exported[3], "file scriptspak/engineconfig.lua");
    EXPECT_EQ(exported[6], "file scriptspak/device.lua");
    EXPECT_EQ(exported[24], "dir res/effect");
    EXPECT_EQ(exported[26], "dir res/effect/texture");
    EXPECT_EQ(exported[29], "file platform/huanpi/system.csprite overwrite");
}

TEST_F(AppFlowTest, LaterRunOfARevisionExportsOnlyTheAlwaysSet) {
    // The directory named after the revision is the mark of an earlier run. With it in place
    // Launch makes 3 export calls instead of 30.
    fs::create_directories(root_ + "/version/38319");
    // Set after SetUp and still effective, as the bridge answer looks at the name when it is
    // called.
    failExport_ = "platform/platform.lua";
    Launch();
    Shutdown();
    int exports = 0;
    for (const auto& call : bridge_.Calls()) exports += call.key.find("|export") != std::string::npos;
    EXPECT_EQ(exports, 3);
    EXPECT_EQ(CountMessages("version_dir" + root_ + "/version/38319  1"), 1);
    // A failed export is logged with its path and does not stop the launch. The loop below then
    // checks that the cost line, which belongs to the full export, is absent.
    EXPECT_EQ(CountMessages("export file error. not exported: platform/platform.lua"), 1);
    for (const std::string& m : LogMessages())
        EXPECT_EQ(m.rfind("exportResourceFile cost", 0), std::string::npos);
}

TEST_F(AppFlowTest, ScreenTheShellCannotMeasureGetsTheDesignSize) {
    // One missing measurement is enough. The height still answers 1080, yet the rate becomes 1 and
    // the game size 960 x 640, instead of a rate worked out from half of the screen.
    bridge_.Remove(eng::HostShellBridge::Key("EngineHelper", "getScreenWidth", "()F"));
    Launch();
    EXPECT_EQ(App()->GetScreenAdapt().rate, 1.0f);
    EXPECT_EQ(App()->GetScreenAdapt().gameWidth, 960.0f);
    EXPECT_EQ(App()->GetScreenAdapt().gameHeight, 640.0f);
}

TEST_F(AppFlowTest, FilmLayerIsReleasedTheFrameAfterItEnds) {
    Launch();
    IFilm* film = App()->GetFilmLayer();
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(eng::SoundEngine::shared().currentMusic(), root_ + "/res/audio/open_film.xx");
    EXPECT_EQ(eng::SoundEngine::shared().getBackgroundMusicVolume(), 0.5f);
    // The id is taken while the film is alive. After the release the pointer may no longer be
    // used, but isLive can still be asked about the id.
    const uint64_t filmId = static_cast<eng::Ref*>(film)->objectId();
    // The end of the film and its release are two steps. In this frame the film is marked done and
    // the theme replaces its music, while the object still lives; the next frame removes it and
    // clears the pointer.
    Frames(1);  // the film ends
    EXPECT_TRUE(App()->IsFilmDone());
    EXPECT_EQ(eng::SoundEngine::shared().currentMusic(), root_ + "/res/audio/velmora_theme.xx");
    EXPECT_TRUE(eng::Ref::isLive(filmId));
    Frames(1);  // removed and let go
    EXPECT_EQ(App()->GetFilmLayer(), nullptr);
    EXPECT_FALSE(eng::Ref::isLive(filmId));
}

TEST_F(AppFlowTest, NoFilmMeansFilmDoneAtLaunchAndThemeMusic) {
    // Replaces the platform file before Launch, which is when the film is chosen.
    WritePlatformConfig("no_film = 1");
    Launch();
    // No frame has run yet, so the film must count as done from the launch itself. The theme music
    // starts there too, as no film end will come to start it.
    EXPECT_TRUE(App()->IsFilmDone());
    EXPECT_EQ(App()->GetFilmLayer(), nullptr);
    EXPECT_EQ(eng::SoundEngine::shared().currentMusic(), root_ + "/res/audio/velmora_theme.xx");
    Frames(10);  // the first launch of a revision releases the packaged files first, one step per frame
    EXPECT_TRUE(App()->IsScriptStarted());
    // Ten frames may run on after the scripts have started, and Start must still have been called
    // once.
    EXPECT_EQ(ScriptCalls("Start"), 1);
}

TEST_F(AppFlowTest, FailedUpdateWaitsForTheForegroundToRetry) {
    Launch();
    // Without this the check begun by Launch could finish during the frames below and hide the
    // failure that the next line reports.
    ILoadingFlow::Shared()->Stop();  // drops the pending check
    App()->VersionUpdateFinsh(false);
    // The film ends in these frames, but a finished film alone must not start the scripts while
    // the loading result is false.
    Frames(3);
    EXPECT_TRUE(App()->IsFilmDone());
    EXPECT_FALSE(App()->GetLoadingResult());
    EXPECT_FALSE(App()->IsScriptStarted());
    // Coming back to the foreground with a false result starts the update check again. It then
    // needs some frames to finish, hence the bounded loop.
    App()->applicationWillEnterForeground();
    for (int i = 0; i < 10 && !App()->IsScriptStarted(); ++i) Frames(1);
    EXPECT_TRUE(App()->GetLoadingResult());
    EXPECT_EQ(ScriptCalls("Start"), 1);
    Shutdown();
    // The 0 is the loading result as it stood on entry, before the retry changed it.
    EXPECT_EQ(CountMessages("applicationWillEnterForeground  m_loading_result  [0]"), 1);
    EXPECT_EQ(CountMessages("update skipped: no config_url"), 1);  // the retry; launch was stopped first
}

// One configuration and its outcome: name becomes part of the test name, statement is the Lua text
// for the engine configuration, and interval is the seconds per frame expected after launch.
struct FpsCase {
    const char* name;
    const char* statement;
    double interval;
};

// Keeps test names free of the case's raw bytes (which hold pointers).
void PrintTo(const FpsCase& c, std::ostream* out) { *out << c.name; }

class FpsConfig : public AppFlowTest, public ::testing::WithParamInterface<FpsCase> {};

// The statement replaces the fixture's engine configuration, so the empty one leaves fps unset. A
// missing, zero, negative or non-numeric rate leaves the interval at 1/45; dividing by the rate
// without that check would give an infinite interval for 0 and a negative one for -5.
TEST_P(FpsConfig, SetsTheFrameIntervalOnlyForAPositiveRate) {
    WriteEngineConfig(GetParam().statement);
    Launch();
    EXPECT_DOUBLE_EQ(eng::FrameDriver::shared()->getAnimationInterval(), GetParam().interval);
}

INSTANTIATE_TEST_SUITE_P(Rates, FpsConfig,
                         ::testing::Values(FpsCase{"Thirty", "ConfigTable.fps = 30", 1.0 / 30},
                                           FpsCase{"Missing", "", 1.0 / 45},
                                           FpsCase{"Zero", "ConfigTable.fps = 0", 1.0 / 45},
                                           FpsCase{"Negative", "ConfigTable.fps = -5", 1.0 / 45},
                                           FpsCase{"NotANumber", "ConfigTable.fps = 'fast'", 1.0 / 45}),
                         [](const ::testing::TestParamInfo<FpsCase>& info) {
                             // The name is used as a test name suffix, so it has to be unique and
                             // made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(AppFlowTest, OverlongAddressKeepsItsDefaultWhilePlainTextsAreCut) {
    // The prefix has 17 characters and the filler 283. The size check below guards the premise of
    // the test should the prefix be edited.
    const std::string longUrl = "http://127.0.0.1/" + std::string(283, 'a');  // 300 characters
    ASSERT_EQ(longUrl.size(), 300u);
    WriteWholeFile(root_ + "/platform/platform.lua", "PlatformTable = { common = { config_url = '" + longUrl +
                                                         "', ditch_name = '" + std::string(100, 'c') +
                                                         "', ticket_url_root = 'tickets' } }\n");
    Launch();
    const CCLuaConfig& config = CCLuaConfig::Shared();
    // Two kinds of text are handled differently when too long. An address that was cut would point
    // somewhere else, so it is dropped whole and stays empty; ditch_name is cut from 100 to 63
    // characters and kept.
    EXPECT_EQ(config.configUrl, "");
    EXPECT_EQ(config.ditchName, std::string(63, 'c'));
    EXPECT_EQ(config.ticketUrlRoot, "tickets");
    Shutdown();
    // Counts on the raw log lines, because LogMessages strips the level and the test needs to see
    // that the line is a warning.
    int warnings = 0;
    for (const std::string& line : [&] {
             std::vector<std::string> lines;
             std::istringstream in(ReadWholeFile(root_ + "/client.log"));
             for (std::string l; std::getline(in, l);) lines.push_back(l);
             return lines;
         }()) {
        // A line has to carry both the level and the full name of the setting; the comparison adds
        // 1 or 0.
        warnings += line.find("(Warning): ") != std::string::npos &&
                    line.find("PlatformTable.common.config_url") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);  // read once: the record is built once
}

TEST_F(AppFlowTest, SecondDispatchSeesEditedConfiguration) {
    WriteEngineConfig("ConfigTable.fps = 30\nConfigTable.lua_cmd = 0\n");
    Launch();
    EXPECT_EQ(App()->DevCommandsEnabled(), 0);
    // Editing the file changes nothing by itself. DispatchALLConfig has to read it again and pass
    // the new values on, both to the application and to the frame driver.
    WriteEngineConfig("ConfigTable.fps = 20\nConfigTable.lua_cmd = 1\n");
    App()->DispatchALLConfig();
    EXPECT_EQ(App()->DevCommandsEnabled(), 1);
    EXPECT_DOUBLE_EQ(eng::FrameDriver::shared()->getAnimationInterval(), 1.0 / 20);
}

TEST_F(AppFlowTest, FrameDriverSettingsComeFromConfiguration) {
    // The key list tests its limits: a normal key, one of 600 characters, an empty one, and one
    // behind the empty one.
    WriteEngineConfig(
        "ConfigTable.batch_node = 0\nConfigTable.pixel_pick_mode = 2\n"
        "ConfigTable.EnablePixelPickMatchKey = { 'ui_', '" +
        std::string(600, 'k') + "', '', 'after_gap' }\n");
    WriteWholeFile(root_ + "/platform/platform.lua",
                   "PlatformTable = { common = {}, extrademand = { open_font_type = 1, open_font_size = 1,"
                   " fontdemand = { font_type = 'fonts/a.ttf', font_size = 22 } } }\n");
    Launch();
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    EXPECT_FALSE(driver->batchNode);
    EXPECT_EQ(driver->pixelPickMode, 2);
    // Reading stops at the empty key, so after_gap is not taken and two keys remain. The size is
    // asserted first because both entries are indexed below.
    ASSERT_EQ(driver->pixelPickMatchKeys.size(), 2u);
    EXPECT_EQ(driver->pixelPickMatchKeys[0], "ui_");
    // The overlong key is kept, but cut to 511 characters.
    EXPECT_EQ(driver->pixelPickMatchKeys[1], std::string(511, 'k'));
    EXPECT_EQ(driver->customFontType, "fonts/a.ttf");
    EXPECT_EQ(driver->customFontSize, 22);
    // The platform file sets type and size with their open flags but no weight. The weight
    // therefore stays 0, and its success line must be missing from the log below.
    EXPECT_EQ(driver->customFontWeight, 0);
    EXPECT_EQ(driver->revision, 38319);
    Shutdown();
    EXPECT_EQ(CountMessages("setCustomFontType is success"), 1);
    EXPECT_EQ(CountMessages("setCustomFontSize is success"), 1);
    EXPECT_EQ(CountMessages("setCustomFontWeight is success"), 0);
}

TEST_F(AppFlowTest, LaunchReportCarriesTheDeviceFields) {
    // The server has to exist before the configuration is written, since its address goes into the
    // file that Launch reads.
    LocalHttpServer server;
    WritePlatformConfig("plat_url_device_static = '" + server.Url("/stat") + "'");
    Launch();
    // The report goes out during Launch itself, before any frame, and just once.
    ASSERT_EQ(httpRecords_.size(), 1u);
    // The device values come from the fixture's bridge answers and ditch_name from its platform
    // file. The space in "Maker Model" has to be escaped as %20 for the query to stay one valid
    // address.
    EXPECT_EQ(httpRecords_[0],
              "GET " + server.Url("/stat") +
                  "?ac=init_loading&client_type=Maker%20Model&client_uid=dev-1&ditch_name=test"
                  "&system_type=3");
    // The record shows what the application meant to send; this waits until the request has really
    // reached the server.
    EXPECT_TRUE(server.WaitFor(1));
}

}  // namespace

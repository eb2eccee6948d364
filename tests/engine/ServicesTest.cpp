#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eng/Application.h"
#include "eng/Recorder.h"
#include "eng/Services.h"

namespace eng {
namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("eng_services_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "assets" / "audio");
        std::ofstream(dir / "assets" / "audio" / "theme.ogg") << "OggS";
        FileUtils::shared().setAssetsPath((dir / "assets").string());
        // The sink captures the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        SetRecordSink([this](const std::string& kind, const std::string& details) {
            records.push_back(kind + ": " + details);
        });
    }
    void TearDown() override {
        SetRecordSink(nullptr);
        FileUtils::shared().setAssetsPath("");
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::vector<std::string> records;
};

// A call on a missing file is still recorded, with "missing" appended, but leaves the current
// music alone, and an effect returns 0. Records show the path as the caller passed it, so the
// relative effect path is not expanded in them.
TEST_F(ServicesTest, SoundEngineRecordsEveryCallAndMissingFiles) {
    SoundEngine& sound = SoundEngine::shared();
    const std::string theme = (dir / "assets" / "audio" / "theme.ogg").string();
    sound.playBackgroundMusic(theme, true);
    EXPECT_TRUE(sound.isMusicPlaying());
    EXPECT_EQ(sound.currentMusic(), theme);
    sound.playBackgroundMusic("/nowhere/x.ogg", false);
    EXPECT_EQ(sound.currentMusic(), theme) << "a missing file plays nothing";
    sound.setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(sound.getBackgroundMusicVolume(), 0.5f);
    EXPECT_NE(sound.playEffect("audio/theme.ogg"), 0u) << "relative paths are inside the assets";
    EXPECT_EQ(sound.playEffect("audio/none.ogg", true), 0u);
    sound.stopBackgroundMusic();
    EXPECT_FALSE(sound.isMusicPlaying());
    EXPECT_EQ(records, (std::vector<std::string>{
                           "sound: playBackgroundMusic " + theme + " loop=1",
                           "sound: playBackgroundMusic /nowhere/x.ogg loop=0 missing",
                           "sound: setBackgroundMusicVolume 0.5",
                           "sound: playEffect audio/theme.ogg loop=0",
                           "sound: playEffect audio/none.ogg loop=1 missing",
                           "sound: stopBackgroundMusic",
                       }));
}

TEST_F(ServicesTest, MessageBoxRecordsTitleAndText) {
    // The text comes first and the title second, whereas the record puts the title first,
    // separated by a tab.
    MessageBox("script failed", "CRITICAL ERROR");
    EXPECT_EQ(records, (std::vector<std::string>{"messagebox: CRITICAL ERROR\tscript failed"}));
}

TEST_F(ServicesTest, FileUtilsResolvesAgainstTheAssets) {
    FileUtils& files = FileUtils::shared();
    EXPECT_EQ(files.fullPathForFilename("audio/theme.ogg"), (dir / "assets" / "audio" / "theme.ogg").string());
    // An absolute name is returned unchanged and is not joined to the assets path.
    EXPECT_EQ(files.fullPathForFilename("/abs/file"), "/abs/file");
    EXPECT_TRUE(files.isFileExist("audio/theme.ogg"));
    EXPECT_FALSE(files.isFileExist("audio")) << "directories are not files";
    std::vector<char> data;
    ASSERT_TRUE(files.getFileData("audio/theme.ogg", &data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "OggS");
    EXPECT_FALSE(files.getFileData("audio/none.ogg", &data));
}

TEST(NotificationCenter, ObserversMayComeAndGoWhilePosting) {
    NotificationCenter& center = NotificationCenter::shared();
    std::vector<std::string> calls;
    // Declared ahead of the callbacks that capture them by reference. The first observer is
    // registered before second has its id and reads the value when the notification is posted.
    int second = 0, added = 0;
    const int first = center.addObserver("event_come_to_background", [&](const std::string& name) {
        calls.push_back("first " + name);
        center.removeObserver(second);
        added = center.addObserver("event_come_to_background", [&](const std::string&) { calls.push_back("added"); });
    });
    second = center.addObserver("event_come_to_background", [&](const std::string&) { calls.push_back("second"); });
    const int other = center.addObserver("other", [&](const std::string&) { calls.push_back("other"); });
    // The first observer removes second before its turn and adds another during the same post.
    // Neither is called: removal takes effect at once, while an addition waits for the next post.
    center.postNotification("event_come_to_background");
    EXPECT_EQ(calls, (std::vector<std::string>{"first event_come_to_background"}));
    // Has to go before the second post, or it would run again and register a further observer
    // whose id replaces the stored one.
    center.removeObserver(first);
    center.postNotification("event_come_to_background");
    EXPECT_EQ(calls.back(), "added");
    // The center outlives this test and the callbacks refer to its locals, so the remaining
    // observers are removed before returning.
    center.removeObserver(added);
    center.removeObserver(other);
}

TEST(KeypadDispatcher, BackAndMenuReachTheirOwnListeners) {
    KeypadDispatcher keypad;
    std::vector<std::string> calls;
    int menuId = 0;
    keypad.addBackListener([&] {
        calls.push_back("back");
        // Removes a listener of the other kind, which shows that ids are shared between back and
        // menu. The last menu click therefore finds no listener, and the calls stay at "menu",
        // "back".
        keypad.removeListener(menuId);
    });
    menuId = keypad.addMenuListener([&] { calls.push_back("menu"); });
    keypad.dispatchMenuClicked();
    keypad.dispatchBackClicked();
    keypad.dispatchMenuClicked();
    EXPECT_EQ(calls, (std::vector<std::string>{"menu", "back"}));
}

// The flag is the launch result: true makes run return 0, and false makes it return 1, like a
// process exit code.
struct App : Application {
    explicit App(bool ok) : ok(ok) {}
    bool applicationDidFinishLaunching() override { return ok; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    bool ok;
};

// Constructing the second application replaces the first as the shared one. The inner block
// destroys both, after which the shared pointer must be null and not point at a dead object.
TEST(Application, TheLastConstructedIsSharedAndRunReportsTheLaunch) {
    {
        App failing(false);
        EXPECT_EQ(Application::sharedApplication(), &failing);
        EXPECT_EQ(failing.run(), 1);
        App launching(true);
        EXPECT_EQ(Application::sharedApplication(), &launching);
        EXPECT_EQ(launching.run(), 0);
    }
    EXPECT_EQ(Application::sharedApplication(), nullptr);
}

}  // namespace
}  // namespace eng

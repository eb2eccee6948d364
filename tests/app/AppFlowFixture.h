/*
 * Gives a test a complete application run inside a temporary directory: SetUp writes the files,
 * installs the shell bridge, the manual clock and the record sink, and starts nothing yet. A test
 * may then rewrite configuration or answers before it calls Launch, and drives time forward with
 * Frames. Results are read back from the application object, the script counters, the recorded
 * bridge calls and the client log, the last one after Shutdown. The bridge, clock, sink,
 * configuration record and log settings are shared by the whole process, so TearDown resets them
 * after the engine has ended.
 */
#pragma once
// Runs the application through its entry points without a window: a shell
// bridge with answers, a temporary resource root and cwd, a manual clock, and
// configuration and game scripts written per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CCLuaConfig.h"
#include "app/ClientApp.h"
#include "app/NativeEntry.h"
#include "diag/LogRepeats.h"
#include "diag/Log.h"
#include "eng/Application.h"
#include "eng/Clock.h"
#include "eng/FrameDriver.h"
#include "eng/Recorder.h"
#include "eng/ShellBridge.h"
#include "script/ScriptHost.h"

namespace fs = std::filesystem;

// A file that is missing or empty gives an empty string, so a test that expects text fails on the
// comparison.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing directories and replaces an existing file. The stream is a temporary that
// closes at the end of the statement, so the text is on disk when the function returns.
inline void WriteWholeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The game scripts: every global the application calls counts its calls in
// Calls and logs "script <name>".
inline const char* kMainScript = R"(
Calls = Calls or {}
local function count(name)
  Calls[name] = (Calls[name] or 0) + 1
  loginfo("script " .. name)
end
MainLoads = (MainLoads or 0) + 1
function Start() count("Start") end
function Update(now, elapse) Calls.Update = (Calls.Update or 0) + 1; LastNow = now; LastElapse = elapse end
function Stop() count("Stop") end
function Deactive() count("Deactive") end
function BeforeActive() count("BeforeActive") end
function BackLogin() count("BackLogin") end
)";

class AppFlowTest : public ::testing::Test {
protected:
    // One frame at 45 per second, 1000000 / 45 cut to whole microseconds. It matches the 1/45 s
    // interval that the application runs at when no rate is configured.
    static constexpr uint64_t kFrameMicros = 22222;

    void SetUp() override {
        // Saved before the working directory moves into the temporary tree, so that TearDown can
        // go back before deleting that tree.
        previousCwd_ = fs::current_path();
        base_ = MakeTempDir();
        root_ = base_ + "/root";
        cache_ = base_ + "/cache";
        fs::create_directories(root_);
        fs::create_directories(base_ + "/cwd");
        fs::current_path(base_ + "/cwd");

        AnswerString("EngineHelper", "getSdcardRootPath", root_);
        AnswerString("EngineHelper", "getSdcardCachePath", cache_);
        // The answer reads failExport_ at call time through this, so a test can name a failing
        // file after SetUp. An empty name fails nothing. No file is copied: the resources are the
        // ones written further down.
        bridge_.Set(
            eng::HostShellBridge::Key("EngineHelper", "exportResourceFile", "(Ljava/lang/String;Z)Z"),
            [this](const std::vector<eng::ShellValue>& args) {
                return eng::ShellValue(
                    !failExport_.empty() && std::get<std::string>(args[0]) == failExport_ ? false : true);
            });
        bridge_.Set(
            eng::HostShellBridge::Key("EngineHelper", "exportResourceDirectory", "(Ljava/lang/String;Z)Z"),
            [](const std::vector<eng::ShellValue>&) { return eng::ShellValue(true); });
        AnswerFloat("getScreenWidth", 1920);
        AnswerFloat("getScreenHeight", 1080);
        AnswerFloat("getScreenInches", 5);
        AnswerString("EngineHelper", "getDeviceId", "dev-1");
        AnswerString("EngineHelper", "getDeviceModelWithManu", "Maker Model");
        AnswerString("EngineHelper", "getMacAddress", "00:11:22:33:44:55");
        AnswerString("EngineHelper", "getAndroidVersion", "4.4.2");
        // Memory sizes are bytes: 50 << 20 is 52428800. The int64_t matches the J in the signature
        // that AnswerLong registers.
        AnswerLong("getNativeHeapAllocateSize", int64_t{50} << 20);
        AnswerLong("getVailMemory", int64_t{300} << 20);
        for (const char* method : {"playAnimation"}) {
            bridge_.Set(
                eng::HostShellBridge::Key("PlatformHelper", method, "()V"),
                [](const std::vector<eng::ShellValue>&) { return eng::ShellValue(eng::NullString{}); });
        }
        bridge_.Set(eng::HostShellBridge::Key("PlatformHelper", "logout", "(Ljava/lang/String;)V"),
                    [](const std::vector<eng::ShellValue>&) { return eng::ShellValue(eng::NullString{}); });
        eng::ShellBridge::set(&bridge_);
        eng::Clock::set(&clock_);
        // Keeps just the details of "http" records, so a test can check a request without looking
        // at the network.
        eng::SetRecordSink([this](const std::string& kind, const std::string& details) {
            if (kind == "http") httpRecords_.push_back(details);
        });

        // These are defaults for a launch that succeeds. They are written last and before any
        // launch, so a test that writes the same path again replaces the whole file.
        WriteEngineConfig("ConfigTable.lua_cmd = 1\n");
        WritePlatformConfig("no_film = 0");
        WriteWholeFile(root_ + "/scriptspak/device.lua", "DeviceInfo = { ANDROID = { ResMem = 80 } }\n");
        WriteWholeFile(root_ + "/scriptspak/cn.lua", "AlertCnLanguage = {}\n");
        WriteWholeFile(root_ + "/scripts/main.lua", kMainScript);
        WriteWholeFile(root_ + "/res/audio/open_film.xx", "film music");
        WriteWholeFile(root_ + "/res/audio/velmora_theme.xx", "theme music");
        WriteWholeFile(root_ + "/scripts/systool/systool.lua", "SysToolLoads = (SysToolLoads or 0) + 1\n");
    }

    void TearDown() override {
        // The engine goes first, while the bridge, clock and sink it was given are still
        // installed. A test may have called Shutdown already, so nativeShutdown has to accept a
        // second call.
        Shutdown();
        eng::SetRecordSink(nullptr);
        eng::ShellBridge::set(nullptr);
        eng::Clock::set(nullptr);
        // The configuration record outlives the engine; without the reset the next test would read
        // the values of this one.
        CCLuaConfig::Reset();
        LogConfig::g_error_msg_box = 0;
        LogConfig::g_http_log = 0;
        LogConfig::g_error_http_url.clear();
        // The process has to leave the temporary directory before it is removed. The error_code
        // overload keeps a failed removal from throwing out of TearDown.
        fs::current_path(previousCwd_);
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // mkdtemp writes the generated name into its argument, so the pattern must be a writable array
    // and not a pointer to a literal.
    static std::string MakeTempDir() {
        char pattern[] = "/tmp/app_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? made : "";
    }

    // The key joins class, method and signature, so the signature must be the one the application
    // asks with. The answer captures value by copy, because it is called long after this helper
    // has returned.
    void AnswerString(const char* cls, const char* method, const std::string& value) {
        bridge_.Set(eng::HostShellBridge::Key(cls, method, "()Ljava/lang/String;"),
                    [value](const std::vector<eng::ShellValue>&) { return eng::ShellValue(value); });
    }
    void AnswerFloat(const char* method, float value) {
        bridge_.Set(eng::HostShellBridge::Key("EngineHelper", method, "()F"),
                    [value](const std::vector<eng::ShellValue>&) { return eng::ShellValue(value); });
    }
    void AnswerLong(const char* method, int64_t value) {
        bridge_.Set(eng::HostShellBridge::Key("EngineHelper", method, "()J"),
                    [value](const std::vector<eng::ShellValue>&) { return eng::ShellValue(value); });
    }

    // ConfigTable with the given Lua statements after its defaults.
    void WriteEngineConfig(const std::string& statements) {
        // The statements assign into ConfigTable, so the empty table has to come first. Passing an
        // empty string leaves no settings, not even the lua_cmd that SetUp wrote.
        WriteWholeFile(root_ + "/scriptspak/engineconfig.lua", "ConfigTable = {}\n" + statements);
    }
    // PlatformTable.common with the given fields.
    void WritePlatformConfig(const std::string& commonFields) {
        // The fields are pasted in as Lua source, so text values need their own quotes. A test
        // that needs a different ditch_name or a table beside common writes the file itself.
        WriteWholeFile(root_ + "/platform/platform.lua",
                       "PlatformTable = { common = { ditch_name = \"test\", " + commonFields + " } }\n");
    }

    void Launch() { nativeInit(960, 640); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the render call, so the frame sees the time that has passed
            // since the one before.
            clock_.advanceMicros(kFrameMicros);
            nativeRender();
        }
    }
    // Launch, then frames until the scripts have started.
    void LaunchAndStart() {
        Launch();
        // The limit of ten frames turns a launch that hangs into a failure. ASSERT_TRUE returns
        // from this helper alone, so the calling test still runs on.
        for (int i = 0; i < 10 && !App()->IsScriptStarted(); ++i) Frames(1);
        ASSERT_TRUE(App()->IsScriptStarted());
    }
    // Ends the engine; the client log is complete afterwards.
    void Shutdown() { nativeShutdown(); }

    // The cast gives null when the shared application is not a ClientApp, so a test fails at its
    // first use of the result.
    ClientApp* App() { return dynamic_cast<ClientApp*>(eng::Application::sharedApplication()); }
    ScriptHost* Host() { return ScriptHost::GetSingleton(); }
    int ScriptCalls(const char* name) {
        int count = 0;
        // The format passes two string keys, the table and the field in it, and takes one int
        // back.
        Host()->getLuaVariable("ss>i", "Calls", name, &count);
        return count;
    }

    // The messages of the client log, without time, category and level.
    std::vector<std::string> LogMessages() {
        std::vector<std::string> messages;
        std::vector<std::string> raw;
        std::istringstream text(ReadWholeFile(root_ + "/client.log"));
        for (std::string line; std::getline(text, line);) raw.push_back(line);
        // Repeats are expanded on the raw lines, before the prefix is cut, so that a message
        // logged several times in a row counts that many times.
        for (const std::string& line : ExpandLogRepeats(raw)) {
            // The first "): " closes the prefix: from a line with "(Warning): text" just "text"
            // remains. A line without that mark is kept whole.
            const size_t mark = line.find("): ");
            messages.push_back(mark == std::string::npos ? line : line.substr(mark + 3));
        }
        return messages;
    }
    // Compares whole messages, not prefixes, and reads the log again on each call, so call it
    // after Shutdown.
    int CountMessages(const std::string& message) {
        int count = 0;
        for (const std::string& m : LogMessages()) count += m == message;
        return count;
    }
    int ShellCalls(const std::string& key) {
        int count = 0;
        for (const auto& call : bridge_.Calls()) count += call.key == key;
        return count;
    }

    // The bridge and clock are handed to the engine by address, so they must stay in place until
    // TearDown has detached them.
    eng::HostShellBridge bridge_;
    eng::ManualClock clock_;
    std::string base_, root_, cache_;
    std::string failExport_;
    std::vector<std::string> httpRecords_;
    fs::path previousCwd_;
};

// LUA_ERROR: logged every time, uploaded once per distinct text, always data.
#include <map>
#include <mutex>

#include "eng/HttpClient.h"
#include "eng/Recorder.h"
#include "ScriptTestSupport.h"

namespace {

// Collects the HTTP requests the engine records, so tests can compare uploads as plain text
// without a server.
class ScriptError : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        eng::SetRecordSink([this](const std::string& kind, const std::string& details) {
            // Requests() takes the same lock, so a record arriving from another thread cannot
            // change the list while a test copies it.
            std::lock_guard<std::mutex> lock(mutex_);
            if (kind == "http") requests_.push_back(details);
        });
        // A port nothing listens on: the client's transfer fails locally.
        LogConfig::g_error_http_url = "http://127.0.0.1:9/error";
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it is removed before the rest of the
        // teardown and before the members go away.
        eng::SetRecordSink(nullptr);
        ScriptTest::TearDown();
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

// Three errors with two distinct texts give three log lines but two requests. What counts is the
// formatted text, not the format string, which is the same each time.
TEST_F(ScriptError, SameTextUploadsOnceAndLogsEveryTime) {
    LogConfig::g_http_log = 1;
    LUA_ERROR("bad %d", 1);
    LUA_ERROR("bad %d", 1);
    LUA_ERROR("bad %d", 2);
    EXPECT_EQ(2, Count("bad 1"));
    EXPECT_EQ(1, lines_[0].first);
    // The test does not wait, so it relies on each request being recorded by the time LUA_ERROR
    // returns. The space in the text is sent as %20.
    EXPECT_EQ((std::vector<std::string>{"GET http://127.0.0.1:9/error?error_msg=bad%201",
                                        "GET http://127.0.0.1:9/error?error_msg=bad%202"}),
              Requests());
}

TEST_F(ScriptError, NothingUploadsWithoutHttpLog) {
    LUA_ERROR("quiet");
    EXPECT_TRUE(Logged("quiet"));
    EXPECT_TRUE(Requests().empty());
    // Seen once already: turning uploads on later does not send it.
    LogConfig::g_http_log = 1;
    LUA_ERROR("quiet");
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ScriptError, ScriptTextsAreNeverFormats) {
    host_->ErrorReport("100%s %n %d");
    EXPECT_TRUE(Logged("100%s %n %d"));
    // Level 0 stops Lua from putting the chunk name and line before the message, so the logged
    // text can be compared whole.
    Run("function raise() error('%s%s%n', 0) end");
    host_->CallFunctionDirectly("raise", "");
    EXPECT_TRUE(Logged("%s%s%n"));
}

TEST_F(ScriptError, LongTextsAreCutAt4096Bytes) {
    const std::string longText(10000, 'e');
    host_->ErrorReport(longText.c_str());
    ASSERT_FALSE(lines_.empty());
    // 4095 characters remain because the terminating zero takes the last of the 4096 bytes.
    EXPECT_EQ(std::string(4095, 'e'), lines_.back().second);
}

}  // namespace

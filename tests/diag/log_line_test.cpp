// What one call puts into client.log: the line layout, levels, the threshold,
// literal script text and the 4095-byte limit.
#include <ctime>
#include <regex>

#include <unistd.h>

#include "LogTestSupport.h"
#include "diag/LogAgent.h"

namespace {

// Pins down the exact text that log calls leave in client.log. The tests open the log, write
// through the engine and script functions, an agent or the module, and read the file back, mostly
// with Finish. Finish also releases the module, so a second round needs Init and Open again. The
// helper renders a time in the log's own local format to compare stamps with.
std::string LocalStamp(time_t when) {
    struct tm local;
    localtime_r(&when, &local);
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    return stamp;
}

}  // namespace

TEST_F(LogTest, LineCarriesLocalTimeCategoryLevelAndMessage) {
    Open();
    // The second may tick over during the call, so the stamp may equal the time taken before or
    // after it.
    time_t before = time(nullptr);
    CCLog(4, "hello %d %s", 7, "world");
    time_t after = time(nullptr);
    std::string text = Finish();  // released at once: the line must still be on disk

    std::smatch match;
    std::regex layout(R"(^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\] engine \(Info\): hello 7 world\n$)");
    ASSERT_TRUE(std::regex_match(text, match, layout)) << text;
    std::string stamp = match[1];
    EXPECT_TRUE(stamp == LocalStamp(before) || stamp == LocalStamp(after)) << stamp;
}

TEST_F(LogTest, LevelsAndThreshold) {
    struct Case {
        bool script;
        int level;
        const char* expected;  // null: dropped
    };
    // Levels 0 to 4 pass the starting threshold, 5 and 9 do not. A level of -1 lies below it and
    // is written, but it has no name and shows as Unknown.
    const Case cases[] = {
        {false, 0, "engine (Critical): m"}, {false, 1, "engine (Error): m"},
        {false, 2, "engine (Maintance): m"}, {false, 3, "engine (Warning): m"},
        {false, 4, "engine (Info): m"},     {false, 5, nullptr},
        {false, 9, nullptr},                {false, -1, "engine (Unknown): m"},
        {true, 4, "lua (Info): m"},         {true, 1, "lua (Error): m"},
        {true, 5, nullptr},
    };
    Open();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (c.script) {
            CCLuaLog(c.level, "m");
        } else {
            CCLog(c.level, "m");
        }
        // Expected texts are gathered in call order, so line i can be compared with entry i. Of 13
        // calls, 9 leave a line: 8 from the table and the engine's debug line.
        if (c.expected) expected.push_back(c.expected);
    }
    // A raised threshold lets engine debug lines through; script debug lines stay out.
    module_.SetLogLevel(5);
    EXPECT_EQ(module_.GetLogLevel(), 5);
    CCLog(5, "m");
    CCLuaLog(5, "m");
    expected.push_back("engine (Debug): m");

    std::vector<std::string> lines = SplitLines(Finish());
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].size() - 3), ": m") << lines[i];
    }
}

TEST_F(LogTest, NothingIsWrittenBeforeTheLogIsOpened) {
    // Early lines are dropped, not held back for the file that is opened later.
    CCLog(0, "too early");
    CCLuaLog(4, "too early");
    Open();
    CCLog(4, "in time");
    std::vector<std::string> lines = SplitLines(Finish());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0]), "in time");
    // After closing, logging is ignored.
    CCLog(1, "too late");
    EXPECT_EQ(SplitLines(ReadFile(Path("client.log"))).size(), 1u);
}

TEST_F(LogTest, TextIsNeverUsedAsAFormat) {
    Open();
    // Run through a formatter, "%%" would shrink to "%" and "%s" would read an argument that isn't
    // there; the text must come out byte for byte.
    CCLuaLog(4, "%s%n%d %%");
    CCLog(4, "%s", "%s%n");
    EngineLogAgent().print(4, "%n%n");
    module_.print(4, EngineLogAgent().GetCatagory(), "%x%s");
    std::vector<std::string> lines = SplitLines(Finish());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(MessageOf(lines[0]), "%s%n%d %%");
    EXPECT_NE(lines[0].find("lua (Info)"), std::string::npos);
    EXPECT_EQ(MessageOf(lines[1]), "%s%n");
    EXPECT_EQ(MessageOf(lines[2]), "%n%n");
    EXPECT_EQ(MessageOf(lines[3]), "%x%s");
}

TEST_F(LogTest, LongLinesAreCutAt4095BytesAndKeepTheLineFeed) {
    Open();
    const size_t prefix = std::string("[2000-01-01 00:00:00] engine (Info): ").size();
    // The 1 is the line feed. The prefix is 37 bytes, so 4095 - 1 - 37 leaves 4057 for the
    // message; the stamp's width is fixed, so any date gives the same size.
    const size_t fits = LogModule::kMaxLine - 1 - prefix;
    CCLog(4, "%s", std::string(fits, 'a').c_str());        // exactly 4095 bytes
    CCLog(4, "%s", std::string(fits + 1, 'b').c_str());    // one too many
    CCLog(4, "%s", std::string(20000, 'c').c_str());       // past CCLog's own buffer
    CCLuaLog(4, std::string(5000, 'd').c_str());           // the literal path
    std::string text = Finish();

    std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(MessageOf(lines[0]), std::string(fits, 'a'));
    EXPECT_EQ(MessageOf(lines[1]), std::string(fits, 'b'));
    EXPECT_EQ(lines[2].size() + 1, LogModule::kMaxLine);
    EXPECT_EQ(lines[3].size() + 1, LogModule::kMaxLine);
    EXPECT_EQ(lines[3].back(), 'd');
}

TEST_F(LogTest, ModuleCanBeReleasedAndStartedAgain) {
    Open();
    CCLog(4, "first run");
    EXPECT_EQ(MessageOf(Finish()), "first run\n");

    // Finish released the module, so it has to be initialised before the log is opened again.
    ASSERT_TRUE(module_.Init());
    Open();  // deletes the previous client.log
    CCLog(4, "second run");
    EXPECT_EQ(MessageOf(Finish()), "second run\n");
}

TEST_F(LogTest, WriteThreadStoresLinesWhileTheModuleRuns) {
    Open();
    CCLog(4, "soon on disk");
    // Due within about a second; the generous wait only guards against a stalled machine.
    std::string text;
    // Polls at most 200 times 50 ms, ten seconds, and stops at the first text. The module is
    // neither closed nor released here, so the text can't come from a flush at shutdown.
    for (int i = 0; i < 200 && text.empty(); ++i) {
        usleep(50000);
        text = ReadFile(Path("client.log"));
    }
    EXPECT_EQ(MessageOf(text), "soon on disk\n");
}

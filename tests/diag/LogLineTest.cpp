// What one call puts into client.log: the line layout, levels, the threshold,
// literal script text and the 4095-byte limit.
#include <ctime>
#include <regex>

#include <unistd.h>

#include "LogTestSupport.h"
#include "diag/LogAgent.h"

namespace {

// Formats a time the way log lines do, so that a stamp can be compared as text. localtime_r fills
// the caller's struct rather than a buffer shared by the process.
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
    time_t before = time(nullptr);
    CCLog(4, "hello %d %s", 7, "world");
    time_t after = time(nullptr);
    std::string text = Finish();  // released at once: the line must still be on disk

    std::smatch match;
    std::regex layout(R"(^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\] engine \(Info\): hello 7 world\n$)");
    ASSERT_TRUE(std::regex_match(text, match, layout)) << text;
    std::string stamp = match[1];
    // The second may change between the two time calls, so the stamp may match either end.
    EXPECT_TRUE(stamp == LocalStamp(before) || stamp == LocalStamp(after)) << stamp;
}

TEST_F(LogTest, LevelsAndThreshold) {
    struct Case {
        bool script;
        int level;
        const char* expected;  // null: dropped
    };
    // Neighbouring calls differ in level or category, so none is folded into a repeat count and
    // each expected entry stays one line. Level -1 passes because the threshold only drops levels
    // above it; it is then labelled Unknown.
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
        // The message must be the very end of the line, with nothing appended after it.
        EXPECT_EQ(lines[i].substr(lines[i].size() - 3), ": m") << lines[i];
    }
}

TEST_F(LogTest, NothingIsWrittenBeforeTheLogIsOpened) {
    CCLog(0, "too early");
    CCLuaLog(4, "too early");
    Open();
    CCLog(4, "in time");
    std::vector<std::string> lines = SplitLines(Finish());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0]), "in time");
    // After closing, logging is ignored.
    CCLog(1, "too late");
    // Finish has already closed and released the log, so the file is read directly to show that
    // the late call added nothing.
    EXPECT_EQ(SplitLines(ReadFile(Path("client.log"))).size(), 1u);
}

TEST_F(LogTest, TextIsNeverUsedAsAFormat) {
    Open();
    // CCLuaLog and both print calls take literal text, while CCLog takes a format and therefore
    // needs its own "%s". The samples contain %n because it writes through a pointer argument:
    // text wrongly used as a format could corrupt memory, not just print badly.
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
    // Only the length of this sample matters, since the stamp has a fixed width. The prefix is 37
    // bytes, so with one byte for the line feed 4095 - 1 - 37 = 4057 message bytes fit.
    const size_t prefix = std::string("[2000-01-01 00:00:00] engine (Info): ").size();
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
    // The mark takes its room from the message: 3 bytes for the ellipsis in UTF-8 and 5 for
    // "[cut]". Of the 4058 bytes passed in, 4049 remain in front of it.
    EXPECT_EQ(MessageOf(lines[1]).find_first_not_of('b'), fits - 8);  // 8 bytes of mark
    // A cut line still ends at byte 4095, and says that it was cut.
    const std::string cutMark = "\xE2\x80\xA6[cut]";
    for (int i : {1, 2, 3}) {
        // SplitLines removed the line feed, so one is added back before comparing with the limit.
        EXPECT_EQ(lines[i].size() + 1, LogModule::kMaxLine) << i;
        EXPECT_EQ(lines[i].substr(lines[i].size() - cutMark.size()), cutMark) << i;
    }
    EXPECT_EQ(lines[3][lines[3].size() - cutMark.size() - 1], 'd');
}

TEST_F(LogTest, ACutNeverSplitsAUtf8Character) {
    Open();
    const size_t prefix = std::string("[2000-01-01 00:00:00] lua (Info): ").size();
    const std::string mark = "\xE2\x80\xA6[cut]";
    // Each offset puts the cut at a different byte of a three-byte character.
    for (size_t shift = 0; shift < 3; ++shift) {
        // The lua prefix is 34 bytes, which leaves 4095 - 1 - 34 - 8 = 4052 bytes before the mark.
        // Shift 0 keeps 4050 of them and gives up 2, shift 1 gives up 1, and shift 2 fits exactly.
        std::string text(shift, 'x');
        while (text.size() < 5000) text += "\xE6\xB1\x89";
        CCLuaLog(4, text.c_str());
        CCLuaLog(4, "between");  // not a repeat of the one before
    }
    std::vector<std::string> lines = SplitLines(Finish());
    ASSERT_EQ(lines.size(), 6u);
    for (size_t shift = 0; shift < 3; ++shift) {
        const std::string& line = lines[shift * 2];
        ASSERT_GE(line.size(), prefix + mark.size());
        EXPECT_LE(line.size() + 1, LogModule::kMaxLine);
        // Backing up to a character boundary costs at most two bytes, so a line shorter than this
        // was cut too early.
        EXPECT_GT(line.size() + 1, LogModule::kMaxLine - 3);
        const std::string body = line.substr(prefix + shift, line.size() - prefix - shift - mark.size());
        // Without the prefix, the single-byte padding and the mark, only whole three-byte
        // characters may remain.
        EXPECT_EQ(body.size() % 3, 0u) << shift;
        EXPECT_EQ(line.substr(line.size() - mark.size()), mark);
    }
}

TEST_F(LogTest, IdenticalLinesInARowAreWrittenOnceThenCounted) {
    Open();
    // These five calls and the three after the script line form one run of eight: one line is
    // written and seven are counted. The count comes out only when the run ends, here at the
    // change of level, which is why the lua line stands before it in the file.
    for (int i = 0; i < 5; ++i) CCLog(1, "CallFunctionDirectly Failed! FuncName:Update is not exist!");
    CCLuaLog(4, "script lines keep their own runs");  // another category: the engine run goes on
    for (int i = 0; i < 3; ++i) CCLog(1, "CallFunctionDirectly Failed! FuncName:Update is not exist!");
    CCLog(3, "CallFunctionDirectly Failed! FuncName:Update is not exist!");  // another level: a new run
    CCLog(3, "CallFunctionDirectly Failed! FuncName:Update is not exist!");
    CCLog(4, "changed");
    CCLog(4, "single");
    // Nothing follows to end this run, so closing and releasing the log has to write its count.
    CCLog(4, "open at release");
    CCLog(4, "open at release");
    std::vector<std::string> messages;
    // Only the time is stripped. Category and level stay, because they decide which run a line
    // belongs to.
    for (const std::string& line : SplitLines(Finish())) messages.push_back(line.substr(line.find("] ") + 2));
    const std::vector<std::string> expected = {
        "engine (Error): CallFunctionDirectly Failed! FuncName:Update is not exist!",
        "lua (Info): script lines keep their own runs",
        "engine (Error): \xE2\x80\xA6 repeated 7 times",
        "engine (Warning): CallFunctionDirectly Failed! FuncName:Update is not exist!",
        "engine (Warning): \xE2\x80\xA6 repeated 1 times",
        "engine (Info): changed",
        "engine (Info): single",
        "engine (Info): open at release",
        "engine (Info): \xE2\x80\xA6 repeated 1 times",
    };
    EXPECT_EQ(messages, expected);
}

TEST_F(LogTest, ModuleCanBeReleasedAndStartedAgain) {
    Open();
    CCLog(4, "first run");
    // MessageOf gets the whole file here, so an extra line would show up behind the first and fail
    // the comparison.
    EXPECT_EQ(MessageOf(Finish()), "first run\n");

    // Finish released the module, so it has to be initialised again before it can be opened.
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
    // Polls for up to 200 * 50 ms = 10 seconds and stops as soon as anything is in the file.
    // Finish is not used, because its release would write the line itself and hide a write thread
    // that does nothing.
    for (int i = 0; i < 200 && text.empty(); ++i) {
        usleep(50000);
        text = ReadFile(Path("client.log"));
    }
    EXPECT_EQ(MessageOf(text), "soon on disk\n");
}

// Logging from many threads: an immediate target under contention, and
// shutting the log down while threads still log.
#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "LogTestSupport.h"
#include "diag/LogAgent.h"

TEST_F(LogTest, ImmediateTargetKeepsEveryLineIntactUnderContention) {
    const int category = module_.RegisterCatagory("burst", Path("burst.log").c_str(), true, false);
    ASSERT_GE(category, 0);
    constexpr int kThreads = 8;
    constexpr int kLines = 1500;
    const std::string payload(60, 'p');  // about 1.3 MB in all: one rotation
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < kLines; ++n) module_.printf(4, category, "t%d n%05d %s", t, n, payload.c_str());
        });
    }
    for (auto& thread : threads) thread.join();

    // Immediate: everything is on disk before the module is released.
    std::string text = ReadFile(Path("burst_1.log")) + ReadFile(Path("burst.log"));
    std::regex layout(R"(\[[-0-9: ]{19}\] burst \(Info\): t(\d) n(\d{5}) p{60})");
    std::set<std::pair<int, int>> seen;
    for (const std::string& line : SplitLines(text)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, layout)) << line.substr(0, 200);
        seen.insert({std::stoi(match[1]), std::stoi(match[2])});
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(LogTest, ReleaseAfterCloseWhileThreadsStillLog) {
    Open();
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; !stop.load(); ++n) {
                CCLog(4, "worker %d line %d", t, n);
                CCLuaLog(3, "script line");
                calls.fetch_add(1);
            }
        });
    }
    while (calls.load() < 2000) std::this_thread::yield();
    CCCloseLog();
    module_.Release();
    const int atRelease = calls.load();
    while (calls.load() < atRelease + 2000) std::this_thread::yield();
    stop = true;
    for (auto& thread : threads) thread.join();

    // A slow machine lets the workers log past the 1 MiB rotation before the
    // close: the lines are then in both files.
    std::string text = ReadFile(Path("client_1.log")) + ReadFile(Path("client.log"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Identical script lines in a row come out once, then as a count.
    std::regex layout(
        R"(\[[-0-9: ]{19}\] (engine \(Info\): worker \d line \d+|lua \(Warning\): (script line|\xE2\x80\xA6 repeated \d+ times)))");
    for (const std::string& line : SplitLines(text)) ASSERT_TRUE(std::regex_match(line, layout)) << line;
}

TEST_F(LogTest, ReleaseWithoutCloseStillDetachesTheAgents) {
    Open();
    CCLog(4, "before");
    module_.Release();
    EXPECT_EQ(EngineLogAgent().GetLogModule(), nullptr);
    EXPECT_EQ(ScriptLogAgent().GetLogModule(), nullptr);
    CCLog(4, "after");  // ignored, not a use of freed targets
    EXPECT_EQ(MessageOf(ReadFile(Path("client.log"))), "before\n");
}

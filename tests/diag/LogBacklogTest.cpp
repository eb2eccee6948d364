// A target whose store is stuck: lines queue up to the backlog limit (those
// being written count too), later ones are dropped, and the batch written once
// the store is free again ends with the exact number dropped.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "diag/LogTarget.h"

namespace {

// Write blocks until the test opens the gate; every batch is kept in order.
class GatedLog : public ILogImpl {
public:
    const char* GetTarget() const override { return "gated"; }
    void Write(const char* data, size_t length) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        batches_.emplace_back(data, length);
    }
    void WaitUntilWriting(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> batches_;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

// Lines of exactly 100 bytes, numbered.
std::string Line(int n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(99, '.');
    return line + "\n";
}

void AppendLines(ILogImpl& log, int from, int to, std::string* expected) {
    for (int n = from; n < to; ++n) {
        std::string line = Line(n);
        log.Append(line.data(), line.size());
        if (expected) *expected += line;
    }
}

TEST(LogBacklog, StuckStoreDropsPastTheLimitAndCountsExactly) {
    GatedLog log;
    log.SetBacklogLimit(1000);
    std::string first, second;
    AppendLines(log, 0, 5, &first);  // 500 bytes queued
    std::thread writer([&] { log.WriteBuff(true, 0); });
    log.WaitUntilWriting(1);  // those 500 bytes are now in flight

    AppendLines(log, 5, 10, &second);  // exactly fills the limit: all kept
    EXPECT_EQ(log.PendingBytes(), 500u);
    AppendLines(log, 10, 17, nullptr);  // 7 lines past it
    log.Open();
    writer.join();

    log.WriteBuff(true, 0);
    std::string third;
    AppendLines(log, 17, 19, &third);
    log.WriteBuff(true, 0);
    log.WriteBuff(true, 0);  // nothing pending, nothing dropped: no batch

    ASSERT_EQ(log.batches_.size(), 3u);
    EXPECT_EQ(log.batches_[0], first);
    EXPECT_EQ(log.batches_[1], second + "log: 7 lines dropped\n");
    EXPECT_EQ(log.batches_[2], third);  // the count starts again
}

TEST(LogBacklog, DefaultLimitKeepsAFloodWhileTheStoreIsStuck) {
    GatedLog log;
    std::string kept;
    AppendLines(log, 0, 1, &kept);
    std::thread writer([&] { log.WriteBuff(true, 0); });
    log.WaitUntilWriting(1);
    AppendLines(log, 1, 20001, &kept);  // 2 MB, far below 64 MiB
    log.Open();
    writer.join();
    log.WriteBuff(true, 0);
    ASSERT_EQ(log.batches_.size(), 2u);
    EXPECT_EQ(log.batches_[0] + log.batches_[1], kept);
}

}  // namespace

// Deliveries stop for the frame once about 8 ms of real time have gone, and
// completions that arrive meanwhile wait until the batch is through.
#include "resource/service_fixture.h"

namespace {

using namespace svctest;

class ServiceBudgetTest : public ServiceTest {};

// Spins instead of sleeping: a sleep may overrun by several milliseconds, which would use up the
// frame's time after fewer deliveries and blur the counts checked below.
void BusyWaitMs(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
    }
}

TEST_F(ServiceBudgetTest, EachUpdateDeliversAFewInOrderAndTakesNewOnesAfterTheBatch) {
    // At 1 ms or more per delivery and about 8 ms per update, 1000 waiting loads spread over at
    // least 100 updates, so the late ones surely arrive in mid-batch.
    constexpr int kWaiting = 1000;
    constexpr int kLate = 5;
    const std::string bytes = "sixteen bytes...";
    for (int i = 0; i < kWaiting + kLate; ++i)
        WriteBytes(root_ / ("dev/f" + std::to_string(i)), bytes);
    service_->AddDevelopFilePack("/dev", "dev");
    service_->Start();

    const auto slowListener = [&](int tag) {
        return new RecordingListener(log_, tag, [](uint64_t, ResLoadInfo&) { BusyWaitMs(1); });
    };
    const auto request = [&](int i) {
        // Equal priorities: served, and so delivered, in request order.
        const std::string path = "/dev/f" + std::to_string(i);
        service_->RequestAsyncLoad(path.c_str(), slowListener(i), 0, RES_REQUEST_LOCAL, RES_HTTP_RETRY_NONE, "");
    };
    // Waits for the reads to finish without calling update, which would already deliver. Progress
    // is seen as memory growth: 1000 loads of 16 bytes need at least 16000 bytes above the
    // starting level.
    const auto loaded = [&](uint64_t from, int count) {
        return WaitUntil([&] { return MemTool::AllocatedBytes() - from >= count * bytes.size(); });
    };
    uint64_t allocated = MemTool::AllocatedBytes();
    for (int i = 0; i < kWaiting; ++i)
        request(i);
    ASSERT_TRUE(loaded(allocated, kWaiting));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the last one into the completed list

    std::vector<size_t> perUpdate;
    bool lateSent = false;
    // One delivery per update would need 1005 rounds, so the cap of 2000 ends the loop only if
    // progress stalls.
    while (log_.Frees() < kWaiting + kLate && perUpdate.size() < 2000) {
        const size_t before = log_.CompletedOrder().size();
        service_->update(0);
        perUpdate.push_back(log_.CompletedOrder().size() - before);
        if (!lateSent) {
            lateSent = true;
            // A new starting level, taken after the update and before the late requests, so the
            // wait looks for 5 × 16 = 80 bytes of growth from here.
            allocated = MemTool::AllocatedBytes();
            for (int i = kWaiting; i < kWaiting + kLate; ++i)
                request(i);
            ASSERT_TRUE(loaded(allocated, kLate));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::vector<int> expected;
    for (int i = 0; i < kWaiting + kLate; ++i)
        expected.push_back(i);
    EXPECT_EQ(log_.CompletedOrder(), expected) << "the late ones only after the whole batch";
    for (size_t i = 0; i < perUpdate.size(); ++i) {
        // At least one delivery per update keeps the queue moving; the upper bound of 10 leaves
        // some room above the roughly eight that fit.
        EXPECT_GE(perUpdate[i], 1u) << "update " << i;
        EXPECT_LE(perUpdate[i], 10u) << "update " << i;
    }
}

}  // namespace

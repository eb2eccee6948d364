// Size-class pools: which class serves a length, the heap beyond the largest
// class, and eight threads allocating and freeing each other's blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "diag/CLMemPool.h"
#include "diag/Pooled.h"

namespace {

const uint32_t kSizes[] = {16, 64, 256, 1024};

bool Aligned(const void* block) {
    return reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t) == 0;
}

TEST(CLMemPool, LengthPicksTheFirstClassThatHoldsIt) {
    CLMemPool pool("msg");
    ASSERT_TRUE(pool.Init(kSizes, 4, 8));
    struct Case {
        size_t length;
        uint32_t cls;
    };
    const Case cases[] = {
        {0, 0}, {1, 0}, {16, 0}, {17, 1}, {64, 1}, {65, 2}, {256, 2}, {257, 3}, {1024, 3},
        {1025, 4}, {100000, 4},  // beyond the largest class: the heap
    };
    std::vector<void*> blocks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        void* block = pool.Alloc(c.length);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(pool.ClassOf(block), c.cls);
        EXPECT_TRUE(Aligned(block));
        std::memset(block, 0x33, c.length);  // the whole length is usable
        blocks.push_back(block);
    }
    for (void* block : blocks) pool.Free(block);  // heap blocks go back to the heap
    pool.Free(nullptr);
}

TEST(CLMemPool, InitOnceWithAscendingSizes) {
    CLMemPool early("early");
    void* before = early.Alloc(8);  // no classes yet: the heap
    EXPECT_EQ(early.ClassOf(before), 0u);
    EXPECT_EQ(early.ClassCount(), 0u);
    early.Free(before);

    const uint32_t unordered[] = {64, 16};
    CLMemPool pool("msg");
    EXPECT_FALSE(pool.Init(unordered, 2, 8));
    EXPECT_FALSE(pool.Init(kSizes, 0, 8));
    EXPECT_TRUE(pool.Init(kSizes, 4, 8));
    EXPECT_FALSE(pool.Init(kSizes, 2, 8));
    EXPECT_EQ(pool.ClassCount(), 4u);
    EXPECT_EQ(pool.Capacity(2), 256u);
}

// Each thread allocates random lengths, stamps them, and hands half of them
// to the other threads to check and free.
TEST(CLMemPool, EightThreadsShareThePoolCleanly) {
    CLMemPool pool("msg");
    ASSERT_TRUE(pool.Init(kSizes, 4, 16));
    struct Block {
        unsigned char* data;
        size_t length;
        unsigned char stamp;
    };
    std::mutex handoffMutex;
    std::deque<Block> handoff;
    std::atomic<int> faults{0};

    auto check = [&](const Block& block) {
        for (size_t i = 0; i < block.length; ++i) {
            if (block.data[i] != block.stamp) {
                faults.fetch_add(1);
                break;
            }
        }
        pool.Free(block.data);
    };
    auto worker = [&](unsigned seed) {
        std::mt19937 random(seed);
        std::vector<Block> mine;
        for (int step = 0; step < 4000; ++step) {
            if (mine.size() < 64 && random() % 3 != 0) {
                size_t length = random() % 1200;  // some beyond the largest class
                auto* data = static_cast<unsigned char*>(pool.Alloc(length));
                if (data == nullptr || !Aligned(data)) {
                    faults.fetch_add(1);
                    continue;
                }
                unsigned char stamp = static_cast<unsigned char>(random());
                std::memset(data, stamp, length);
                mine.push_back({data, length, stamp});
            } else if (!mine.empty()) {
                Block block = mine.back();
                mine.pop_back();
                if (random() % 2 == 0) {
                    std::lock_guard<std::mutex> lock(handoffMutex);
                    handoff.push_back(block);
                } else {
                    check(block);
                }
            }
            Block other{nullptr, 0, 0};
            {
                std::lock_guard<std::mutex> lock(handoffMutex);
                if (!handoff.empty()) {
                    other = handoff.front();
                    handoff.pop_front();
                }
            }
            if (other.data != nullptr) check(other);
        }
        for (const Block& block : mine) check(block);
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < 8; ++i) threads.emplace_back(worker, 100 + i);
    for (std::thread& thread : threads) thread.join();
    for (const Block& block : handoff) check(block);
    EXPECT_EQ(faults.load(), 0);
}

// Blocks a thread kept for reuse go back to their classes when it ends, and
// a pool destroyed while a thread still keeps some leaves that thread sound.
TEST(CLMemPool, ThreadCachesGoBackAtThreadEndAndOutliveTheirPool) {
    CLMemPool pool("msg");
    ASSERT_TRUE(pool.Init(kSizes, 4, 16));
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 200; ++i) blocks.push_back(pool.Alloc(10));
        for (void* block : blocks) pool.Free(block);
        EXPECT_GT(pool.HeldBlocks(0), 0u);  // some wait in this thread's cache
    });
    worker.join();
    EXPECT_EQ(pool.HeldBlocks(0), 0u);

    for (int round = 0; round < 6; ++round) {  // more pools than one thread caches at once
        CLMemPool local("local");
        ASSERT_TRUE(local.Init(kSizes, 4, 16));
        void* block = local.Alloc(100);
        std::memset(block, round, 100);
        local.Free(block);  // cached here when local goes
    }
    void* block = pool.Alloc(10);
    EXPECT_NE(block, nullptr);
    pool.Free(block);
}

struct SharedJob : Pooled<SharedJob, 64, true> {
    int64_t payload[4] = {1, 2, 3, 4};
};

TEST(Pooled, LockedPoolServesObjectsMadeAndFreedOnDifferentThreads) {
    std::mutex queueMutex;
    std::vector<SharedJob*> queue;
    std::atomic<bool> done{false};
    std::thread maker([&] {
        for (int i = 0; i < 5000; ++i) {
            auto* job = new SharedJob;
            std::lock_guard<std::mutex> lock(queueMutex);
            queue.push_back(job);
        }
        done = true;
    });
    int64_t sum = 0;
    for (;;) {
        std::vector<SharedJob*> taken;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            taken.swap(queue);
        }
        for (SharedJob* job : taken) {
            sum += job->payload[3];
            delete job;
        }
        if (taken.empty() && done) {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (queue.empty()) break;
        }
    }
    maker.join();
    EXPECT_EQ(sum, 5000 * 4);
}

}  // namespace

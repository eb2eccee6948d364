/*
 * Checks how MemTool allocates and frees the buffer of a ResLoadInfo and how it counts the bytes.
 * The counters run on across tests, so each check compares against a value taken beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "resource/MemTool.h"
#include "resource/ResLoadInfo.h"

namespace {

TEST(MemTool, AllocatesWithATerminatorAndCounts) {
    ResLoadInfo info;
    ResetResLoadInfo(info);
    uint64_t allocated = MemTool::AllocatedBytes();
    uint64_t freed = MemTool::FreedBytes();
    ASSERT_TRUE(MemTool::MallocResLoadInfo(info, 10));
    ASSERT_NE(info.data, nullptr);
    EXPECT_EQ(info.len, 10u);
    // The terminator sits one past len: a request for 10 bytes can be indexed up to 10, yet only
    // 10 bytes are counted.
    EXPECT_EQ(info.data[10], 0);
    std::memset(info.data, 'x', 10);
    EXPECT_EQ(MemTool::AllocatedBytes() - allocated, 10u);
    MemTool::FreeResLoadInfo(info);
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(info.len, 0u);
    EXPECT_EQ(MemTool::FreedBytes() - freed, 10u);
}

// A failed request that still holds its buffer (a download whose store failed)
// must not leak it.
TEST(MemTool, FreesTheBufferOfAFailedRequestToo) {
    ResLoadInfo info;
    ResetResLoadInfo(info);
    ASSERT_TRUE(MemTool::MallocResLoadInfo(info, 7));
    info.result = RES_LOAD_STORE_FAILED;
    const uint64_t freed = MemTool::FreedBytes();
    MemTool::FreeResLoadInfo(info);
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(MemTool::FreedBytes() - freed, 7u);
}

TEST(MemTool, NonPositiveLengthsGiveNoBufferAndSucceed) {
    ResLoadInfo info;
    ResetResLoadInfo(info);
    uint64_t allocated = MemTool::AllocatedBytes();
    for (int64_t len : {int64_t(0), int64_t(-1), int64_t(-100000)}) {
        EXPECT_TRUE(MemTool::MallocResLoadInfo(info, len));
        EXPECT_EQ(info.data, nullptr);
        EXPECT_EQ(info.len, 0u);
    }
    EXPECT_EQ(MemTool::AllocatedBytes(), allocated);
    // The low 32 bits of 1 << 33 are all zero, so a length cut to 32 bits would pass for the empty
    // case above. It must be refused instead.
    EXPECT_FALSE(MemTool::MallocResLoadInfo(info, int64_t(1) << 33));
    EXPECT_EQ(info.data, nullptr);
}

}  // namespace

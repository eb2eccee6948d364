/*
 * Hands out message blocks and fixed-size object blocks and counts both kinds. The live counts
 * rise and fall with the blocks while the allocation counts only grow; failed allocations and null
 * frees change neither. Relaxed atomics are enough because the counters order no other memory.
 */
#include "net/NetMemory.h"

#include "diag/CLMemPool.h"
#include "diag/MemPoolEx.h"

namespace {
std::atomic<int64_t> g_msgLive{0};
std::atomic<int64_t> g_msgAllocations{0};
std::atomic<int64_t> g_poolLive{0};
std::atomic<int64_t> g_poolAllocations{0};
// The "MsgMem" size classes, 64 blocks per chunk; larger requests use the heap.
CLMemPool& MsgMem() {
    static CLMemPool* const pool = [] {
        static const uint32_t kSizes[] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 16384, 65536, 262144};
        auto* made = new CLMemPool("MsgMem");
        made->Init(kSizes, sizeof kSizes / sizeof kSizes[0], 64);
        return made;
    }();
    return *pool;
}
}  // namespace

void* MsgMemAlloc(size_t bytes) {
    void* block = MsgMem().Alloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr) {
        g_msgLive.fetch_add(1, std::memory_order_relaxed);
        g_msgAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void MsgMemFree(void* block) {
    if (block == nullptr) return;
    g_msgLive.fetch_sub(1, std::memory_order_relaxed);
    MsgMem().Free(block);
}

// Four separate loads: while other threads allocate, the values may belong to slightly different
// moments.
NetMemoryStats GetNetMemoryStats() {
    return {g_msgLive.load(), g_msgAllocations.load(), g_poolLive.load(), g_poolAllocations.load()};
}

// blocksPerChunk must not exceed 65535, because it is narrowed to 16 bits for the pool.
ObjectPool::ObjectPool(const char* name, size_t blockBytes, size_t blocksPerChunk)
    : name_(name),
      blockBytes_(blockBytes),
      blocksPerChunk_(blocksPerChunk),
      pool_(new MemPoolEx(blockBytes, static_cast<uint16_t>(blocksPerChunk), name)) {}

void* ObjectPool::Alloc() {
    void* block;
    {
        // pool_ is used only under this mutex; the counters are atomic and can stay outside it.
        std::lock_guard<std::mutex> lock(mutex_);
        block = pool_->Alloc();
    }
    if (block != nullptr) {
        g_poolLive.fetch_add(1, std::memory_order_relaxed);
        g_poolAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void ObjectPool::Free(void* block) {
    if (block == nullptr) return;
    g_poolLive.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    pool_->Free(block);
}

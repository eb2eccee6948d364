#include "net/NetMemory.h"

#include <cstdlib>

namespace {
std::atomic<int64_t> g_msgLive{0};
std::atomic<int64_t> g_msgAllocations{0};
std::atomic<int64_t> g_poolLive{0};
std::atomic<int64_t> g_poolAllocations{0};
}  // namespace

void* MsgMemAlloc(size_t bytes) {
    void* block = malloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr) {
        g_msgLive.fetch_add(1, std::memory_order_relaxed);
        g_msgAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void MsgMemFree(void* block) {
    if (block == nullptr) return;
    g_msgLive.fetch_sub(1, std::memory_order_relaxed);
    free(block);
}

NetMemoryStats GetNetMemoryStats() {
    return {g_msgLive.load(), g_msgAllocations.load(), g_poolLive.load(), g_poolAllocations.load()};
}

ObjectPool::ObjectPool(const char* name, size_t blockBytes, size_t blocksPerChunk)
    : name_(name), blockBytes_(blockBytes), blocksPerChunk_(blocksPerChunk) {}

void* ObjectPool::Alloc() {
    void* block = malloc(blockBytes_);
    if (block != nullptr) {
        g_poolLive.fetch_add(1, std::memory_order_relaxed);
        g_poolAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void ObjectPool::Free(void* block) {
    if (block == nullptr) return;
    g_poolLive.fetch_sub(1, std::memory_order_relaxed);
    free(block);
}

#pragma once
// Where the transport's memory comes from: message payloads and send buffers
// ("MsgMem", size classes of a CLMemPool), and the fixed-size pools of the job
// objects (a MemPoolEx each, behind its own mutex). Both are made on first use
// and never destroyed, so blocks freed at exit go back to live pools.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

class MemPoolEx;

// Message memory. Blocks may be only 4-byte aligned once pooled, so callers
// decode fields with memcpy.
void* MsgMemAlloc(size_t bytes);
// Frees a block from MsgMemAlloc; null is ignored.
void MsgMemFree(void* block);

// Counters for tests and benchmarks.
struct NetMemoryStats {
    int64_t msgBlocksLive;
    int64_t msgAllocations;
    int64_t poolBlocksLive;
    int64_t poolAllocations;
};
NetMemoryStats GetNetMemoryStats();

// A pool of equal blocks for one class of objects. blockBytes is the object's
// sizeof, so the pool can never hand out a block smaller than its object.
class ObjectPool {
public:
    ObjectPool(const char* name, size_t blockBytes, size_t blocksPerChunk);
    // A block of BlockBytes(), or null when memory is exhausted.
    void* Alloc();
    // Returns a block from Alloc; null is ignored.
    void Free(void* block);
    const char* Name() const { return name_; }
    size_t BlockBytes() const { return blockBytes_; }
    size_t BlocksPerChunk() const { return blocksPerChunk_; }

private:
    const char* name_;
    size_t blockBytes_;
    size_t blocksPerChunk_;
    MemPoolEx* pool_;  // never freed: jobs may be freed during exit
    std::mutex mutex_;
};

// Gives a final class pooled operator new/delete (new yields null when the pool
// is exhausted). Use inside the class body: NET_POOLED_CLASS(JobRecv), and
// define the pool in one source file with NET_DEFINE_POOL(JobRecv, 1024).
#define NET_POOLED_CLASS(Kind)                                  \
public:                                                         \
    static ObjectPool& Pool();                                  \
    static void* operator new(size_t bytes) noexcept;           \
    static void operator delete(void* block) { Pool().Free(block); }

#define NET_DEFINE_POOL(Kind, blocksPerChunk)                                  \
    ObjectPool& Kind::Pool() {                                                 \
        static ObjectPool pool(#Kind, sizeof(Kind), blocksPerChunk);           \
        return pool;                                                           \
    }                                                                          \
    void* Kind::operator new(size_t bytes) noexcept {                          \
        static_assert(std::is_final_v<Kind>, "blocks are sizeof(" #Kind ")"); \
        if (bytes > Pool().BlockBytes()) return nullptr;                       \
        return Pool().Alloc();                                                 \
    }

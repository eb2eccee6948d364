#pragma once
// Variable-size buffers from a list of size classes: one MemPoolEx per class,
// each behind its own lock, so any thread may allocate and any thread may
// free. The locks spin briefly before yielding: they are held for a few
// instructions, and sleeping in the kernel would cost far more than waiting.
// A length larger than the largest class comes from the general heap.
//
// In front of the locked classes every thread keeps a small cache of free
// blocks per class (bounded by count and by bytes), refilled and emptied in
// batches, so most allocations and frees take no lock at all. A block freed
// on a thread other than the one that took it goes back through its class's
// lock; a thread's cache goes back when the thread ends.
//
// Every block is aligned to alignof(std::max_align_t); a header of that size
// before it holds the class index (the class count for a heap block) and the
// thread whose cache it came from.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "diag/MemPoolEx.h"

class CLMemPool {
public:
    explicit CLMemPool(const char* name);
    ~CLMemPool();
    CLMemPool(const CLMemPool&) = delete;
    CLMemPool& operator=(const CLMemPool&) = delete;

    // Makes one class per capacity (count of them, strictly ascending) with
    // blocksPerChunk blocks per chunk. Once only, before any other thread uses
    // the pool; false (and a log line) for a second call or a bad list.
    bool Init(const uint32_t* sizes, uint32_t count, uint16_t blocksPerChunk);
    // A block of at least length bytes from the first class that holds it,
    // or from the heap; null when memory runs out.
    void* Alloc(size_t length);
    // Returns a block from Alloc; null is ignored.
    void Free(void* block);

    // The class index of a block from Alloc: ClassCount() for a heap block.
    uint32_t ClassOf(const void* block) const;
    uint32_t ClassCount() const { return count_; }
    // The capacity of class index.
    uint32_t Capacity(uint32_t index) const { return capacities_[index]; }
    const char* Name() const { return name_.c_str(); }
    // Blocks class index has handed out: in use, or waiting in a thread's cache.
    size_t HeldBlocks(uint32_t index);

    // Bytes of the header before every block.
    static constexpr size_t kHeaderBytes = alignof(std::max_align_t);

    // A thread's caches of free blocks (internal).
    struct ThreadCache;
    struct ClassCache;

private:
    friend struct ThreadCache;

    uint32_t ClassIndex(size_t length) const;
    // This thread's cache of class index, if it has one; Make also creates it.
    ClassCache* FindLocalCache(uint32_t index) const;
    ClassCache* MakeLocalCache(uint32_t index);
    void Refill(uint32_t index, ClassCache& cache);
    // Gives count blocks (their headers) back to class index under its lock.
    void ReturnBlocks(uint32_t index, void* const* headers, uint32_t count);

    // A lock for critical sections of a few instructions.
    class SpinMutex {
    public:
        void lock() {
            for (int spins = 0; locked_.exchange(true, std::memory_order_acquire); ++spins) {
                while (locked_.load(std::memory_order_relaxed)) {
                    if (++spins > 64) std::this_thread::yield();
                }
            }
        }
        void unlock() { locked_.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> locked_{false};
    };
    // Each class on its own cache line, so threads working in different
    // classes do not slow each other down.
    struct alignas(64) SizeClass {
        SpinMutex mutex;
        std::unique_ptr<MemPoolEx> pool;
    };

    std::string name_;
    uint64_t id_;  // never reused, so a thread's cache of a destroyed pool is never mistaken for a new one
    uint32_t count_ = 0;
    uint32_t cached_ = 0;  // classes 0 … cached_ − 1 have thread caches
    std::vector<uint32_t> cacheLimit_;
    std::vector<uint32_t> capacities_;
    std::unique_ptr<SizeClass[]> classes_;
};

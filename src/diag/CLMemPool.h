#pragma once
// Variable-size buffers from a list of size classes: one MemPoolEx per class,
// each behind its own mutex, so any thread may allocate and any thread may
// free. A length larger than the largest class comes from the general heap.
// Every block is aligned to alignof(std::max_align_t); a header of that size
// before it holds the class index (the class count for a heap block).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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

    // Bytes of the header before every block.
    static constexpr size_t kHeaderBytes = alignof(std::max_align_t);

private:
    struct SizeClass {
        std::mutex mutex;
        std::unique_ptr<MemPoolEx> pool;
    };

    std::string name_;
    uint32_t count_ = 0;
    std::vector<uint32_t> capacities_;
    std::unique_ptr<SizeClass[]> classes_;
};

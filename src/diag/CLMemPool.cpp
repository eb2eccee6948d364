/*
 * Serves buffers from fixed-size pools chosen by length, falling back to malloc for lengths above
 * the largest class. Alloc writes the chosen index into a header and returns the address behind
 * it; Free reads that index to find the pool or the heap again. The class list is read without a
 * lock, so it must stay unchanged after Init; only the pools themselves are locked.
 */
#include "diag/CLMemPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "diag/Log.h"
#include "diag/PoolPoison.h"

namespace {

// memcpy lets the index be stored in raw memory without aliasing trouble.
inline void WriteIndex(void* header, uint32_t index) { std::memcpy(header, &index, sizeof index); }

inline uint32_t ReadIndex(const void* block) {
    uint32_t index;
    std::memcpy(&index, static_cast<const char*>(block) - CLMemPool::kHeaderBytes, sizeof index);
    return index;
}

}  // namespace

CLMemPool::CLMemPool(const char* name) : name_(name != nullptr ? name : "") {}

CLMemPool::~CLMemPool() = default;

// Must precede the first Alloc: without classes a heap block is marked 0, which would name the
// first pool once classes exist.
bool CLMemPool::Init(const uint32_t* sizes, uint32_t count, uint16_t blocksPerChunk) {
    if (count_ != 0) {
        CCLog(1, "CLMemPool %s: Init called twice", name_.c_str());
        return false;
    }
    if (sizes == nullptr || count == 0) return false;
    for (uint32_t i = 1; i < count; ++i) {
        if (sizes[i] <= sizes[i - 1]) {
            CCLog(1, "CLMemPool %s: size classes must ascend", name_.c_str());
            return false;
        }
    }
    capacities_.assign(sizes, sizes + count);
    classes_ = std::make_unique<SizeClass[]>(count);
    for (uint32_t i = 0; i < count; ++i) {
        classes_[i].pool = std::make_unique<MemPoolEx>(sizes[i] + kHeaderBytes, blocksPerChunk, name_.c_str());
    }
    // Set last, so a rejected list leaves the count at 0 and Init can be tried again.
    count_ = count;
    return true;
}

void* CLMemPool::Alloc(size_t length) {
    // Finds the first capacity not below length. With classes 64, 256 and 1024, length 64 gives
    // index 0, 65 gives 1, and 2000 gives 3, which equals the count and means the heap.
    const auto found = std::lower_bound(capacities_.begin(), capacities_.end(), length);
    const uint32_t index = static_cast<uint32_t>(found - capacities_.begin());
    void* header;
    if (index < count_) {
        SizeClass& sizeClass = classes_[index];
        {
            std::lock_guard<SpinMutex> lock(sizeClass.mutex);
            header = sizeClass.pool->Alloc();
        }
        // The class's spare bytes stay out of bounds under AddressSanitizer.
        if (header != nullptr) PoolPoison(static_cast<char*>(header) + kHeaderBytes + length, capacities_[index] - length);
    } else {
        // The check stops the sum from wrapping: with a 16-byte header, SIZE_MAX - 8 would become
        // a request for 7 bytes.
        header = length <= SIZE_MAX - kHeaderBytes ? std::malloc(length + kHeaderBytes) : nullptr;
    }
    if (header == nullptr) return nullptr;
    WriteIndex(header, index);
    return static_cast<char*>(header) + kHeaderBytes;
}

void CLMemPool::Free(void* block) {
    if (block == nullptr) return;
    const uint32_t index = ReadIndex(block);
    char* header = static_cast<char*>(block) - kHeaderBytes;
    if (index >= count_) {
        std::free(header);
        return;
    }
    SizeClass& sizeClass = classes_[index];
    std::lock_guard<SpinMutex> lock(sizeClass.mutex);
    sizeClass.pool->Free(header);
}

uint32_t CLMemPool::ClassOf(const void* block) const { return ReadIndex(block); }

#include "diag/MemPoolEx.h"

#include <cstdlib>
#include <cstring>

#include "diag/PoolPoison.h"

namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kBackPointer = sizeof(void*);

constexpr size_t RoundUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

}  // namespace

// A chunk is its header, its free-index stack, then the slots. Each slot is a
// back pointer followed by the block; slot 0's back pointer sits just below an
// aligned address, and the stride is a multiple of the alignment, so every
// block is aligned. The last slot ends the allocation.
MemPoolEx::MemPoolEx(size_t blockSize, uint16_t blocksPerChunk, const char* name)
    : blockSize_(blockSize == 0 ? 1 : blockSize),
      blocksPerChunk_(blocksPerChunk == 0 ? 1 : blocksPerChunk),
      name_(name != nullptr ? name : "") {
    chunks_.reserve(4);
    available_.reserve(4);
    if (blockSize_ > SIZE_MAX / 2) return;
    stride_ = RoundUp(blockSize_ + kBackPointer, kAlign);
    const size_t headerBytes = sizeof(Chunk) + blocksPerChunk_ * sizeof(uint16_t);
    slotsOffset_ = RoundUp(headerBytes + kBackPointer, kAlign) - kBackPointer;
    size_t slotBytes;
    if (__builtin_mul_overflow(stride_, static_cast<size_t>(blocksPerChunk_), &slotBytes)) return;
    if (__builtin_add_overflow(slotBytes, slotsOffset_, &chunkBytes_)) chunkBytes_ = 0;
}

MemPoolEx::~MemPoolEx() {
    for (Chunk* chunk : chunks_) {
        PoolUnpoison(chunk, chunkBytes_);
        std::free(chunk);
    }
}

char* MemPoolEx::BlockOf(Chunk* chunk, uint32_t slot) const {
    return reinterpret_cast<char*>(chunk) + slotsOffset_ + slot * stride_ + kBackPointer;
}

MemPoolEx::Chunk* MemPoolEx::ChunkOf(const void* block) {
    Chunk* chunk;
    std::memcpy(&chunk, static_cast<const char*>(block) - kBackPointer, sizeof chunk);
    return chunk;
}

bool MemPoolEx::Increase() {
    if (chunkBytes_ == 0) return false;
    void* memory = std::malloc(chunkBytes_);
    if (memory == nullptr) return false;
    Chunk* chunk = static_cast<Chunk*>(memory);
    chunk->listIndex = static_cast<uint32_t>(chunks_.size());
    chunk->availIndex = static_cast<int32_t>(available_.size());
    chunk->freeCount = blocksPerChunk_;
    chunk->freeStack = reinterpret_cast<uint16_t*>(chunk + 1);
    for (uint32_t slot = 0; slot < blocksPerChunk_; ++slot) {
        chunk->freeStack[slot] = static_cast<uint16_t>(slot);
        char* block = BlockOf(chunk, slot);
        std::memcpy(block - kBackPointer, &chunk, sizeof chunk);
        PoolPoison(block, stride_ - kBackPointer);
    }
    chunks_.push_back(chunk);
    available_.push_back(chunk);
    return true;
}

void* MemPoolEx::Alloc() {
    if (available_.empty() && !Increase()) return nullptr;
    Chunk* chunk = available_.back();
    const uint32_t slot = chunk->freeStack[--chunk->freeCount];
    if (chunk->freeCount == 0) {
        available_.pop_back();
        chunk->availIndex = -1;
    }
    char* block = BlockOf(chunk, slot);
    PoolUnpoison(block, blockSize_);
    ++liveBlocks_;
    return block;
}

uint32_t MemPoolEx::SlotIndex(const void* block) const {
    const Chunk* chunk = ChunkOf(block);
    const size_t offset = static_cast<size_t>(static_cast<const char*>(block) -
                                              reinterpret_cast<const char*>(chunk));
    return static_cast<uint32_t>((offset - kBackPointer - slotsOffset_) / stride_);
}

void MemPoolEx::Free(void* block) {
    if (block == nullptr) return;
    Chunk* chunk = ChunkOf(block);
    const uint32_t slot = SlotIndex(block);
    PoolPoison(block, stride_ - kBackPointer);
    --liveBlocks_;
    const bool wasFull = chunk->freeCount == 0;
    chunk->freeStack[chunk->freeCount++] = static_cast<uint16_t>(slot);
    if (wasFull) {
        chunk->availIndex = static_cast<int32_t>(available_.size());
        available_.push_back(chunk);
    }
    if (chunk->freeCount == blocksPerChunk_) Release(chunk);
}

void MemPoolEx::Release(Chunk* chunk) {
    // Both lists drop an entry by moving their last one into its place.
    Chunk* lastAvailable = available_.back();
    available_[chunk->availIndex] = lastAvailable;
    lastAvailable->availIndex = chunk->availIndex;
    available_.pop_back();
    Chunk* lastChunk = chunks_.back();
    chunks_[chunk->listIndex] = lastChunk;
    lastChunk->listIndex = chunk->listIndex;
    chunks_.pop_back();
    PoolUnpoison(chunk, chunkBytes_);
    std::free(chunk);
}

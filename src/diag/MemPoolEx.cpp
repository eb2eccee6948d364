#include "diag/MemPoolEx.h"

#include <cstdlib>

namespace {

constexpr size_t kAlign = alignof(std::max_align_t);

constexpr size_t RoundUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

}  // namespace

// Slot 0's word sits just below an aligned address and the stride is a
// multiple of the alignment, so every block is aligned. The last slot ends
// the allocation, so an overflow past it reaches the heap's guard.
MemPoolEx::MemPoolEx(size_t blockSize, uint16_t blocksPerChunk, const char* name)
    : blockSize_(blockSize == 0 ? 1 : blockSize),
      blocksPerChunk_(blocksPerChunk == 0 ? 1 : blocksPerChunk),
      name_(name != nullptr ? name : "") {
    chunks_.reserve(4);
    available_.reserve(4);
    if (blockSize_ > SIZE_MAX / 2) return;
    stride_ = RoundUp(blockSize_ + kWord, kAlign);
    slotsOffset_ = RoundUp(sizeof(Chunk) + kWord, kAlign) - kWord;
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

bool MemPoolEx::Increase() {
    if (chunkBytes_ == 0) return false;
    void* memory = std::malloc(chunkBytes_);
    if (memory == nullptr) return false;
    Chunk* chunk = static_cast<Chunk*>(memory);
    chunk->listIndex = static_cast<uint32_t>(chunks_.size());
    chunk->availIndex = static_cast<int32_t>(available_.size());
    chunk->freeCount = blocksPerChunk_;
    // Slot 0 at the bottom of the stack, the last slot on top.
    char* below = nullptr;
    for (uint32_t slot = 0; slot < blocksPerChunk_; ++slot) {
        char* block = BlockOf(chunk, slot);
        SetWord(block, below);
        PoolPoison(block, stride_ - kWord);
        below = block;
    }
    chunk->freeTop = below;
    chunks_.push_back(chunk);
    available_.push_back(chunk);
    UpdateCurrent();
    return true;
}

void* MemPoolEx::AllocFromNewChunk() {
    if (!Increase()) return nullptr;
    return Alloc();
}

void MemPoolEx::BecameFull(Chunk* chunk) {
    // The serving chunk is always the last available one.
    available_.pop_back();
    chunk->availIndex = -1;
    UpdateCurrent();
}

uint32_t MemPoolEx::SlotIndex(const void* block) const {
    const char* chunk = WordOf(static_cast<const char*>(block));
    const size_t offset = static_cast<size_t>(static_cast<const char*>(block) - chunk);
    return static_cast<uint32_t>((offset - kWord - slotsOffset_) / stride_);
}

void MemPoolEx::AtChunkEdge(Chunk* chunk, uint32_t wasFree) {
    if (wasFree == 0) {
        chunk->availIndex = static_cast<int32_t>(available_.size());
        available_.push_back(chunk);
        UpdateCurrent();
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
    UpdateCurrent();
    PoolUnpoison(chunk, chunkBytes_);
    std::free(chunk);
}

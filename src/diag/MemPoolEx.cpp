#include "diag/MemPoolEx.h"

#include <algorithm>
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
    for (Chunk* chunk : chunks_) FreeChunk(chunk);
    for (Chunk* chunk : spares_) FreeChunk(chunk);
}

void MemPoolEx::FreeChunk(Chunk* chunk) {
    PoolUnpoison(chunk, chunkBytes_);
    std::free(chunk);
}

bool MemPoolEx::Increase() {
    Chunk* chunk;
    if (!spares_.empty()) {
        chunk = spares_.back();  // the most recently used memory
        spares_.pop_back();
    } else {
        if (chunkBytes_ == 0) return false;
        void* memory = std::malloc(chunkBytes_);
        if (memory == nullptr) return false;
        chunk = static_cast<Chunk*>(memory);
        for (uint32_t slot = 0; slot < blocksPerChunk_; ++slot) {
            PoolPoison(BlockOf(chunk, slot), stride_ - kWord);
        }
    }
    chunk->listIndex = static_cast<uint32_t>(chunks_.size());
    chunk->availIndex = static_cast<int32_t>(available_.size());
    chunk->used = 0;
    chunk->untouched = blocksPerChunk_;
    chunk->freeTop = nullptr;
    chunks_.push_back(chunk);
    available_.push_back(chunk);
    UpdateCurrent();
    return true;
}

void* MemPoolEx::AllocFromNewChunk() {
    if (!Increase()) return nullptr;
    return Alloc();
}

size_t MemPoolEx::LiveBlocks() const {
    // Summed on demand: a counter would cost every Alloc and Free.
    size_t live = 0;
    for (const Chunk* chunk : chunks_) live += chunk->used;
    return live;
}

uint32_t MemPoolEx::SlotIndex(const void* block) const {
    const char* chunk = WordOf(static_cast<const char*>(block));
    const size_t offset = static_cast<size_t>(static_cast<const char*>(block) - chunk);
    return static_cast<uint32_t>((offset - kWord - slotsOffset_) / stride_);
}

void MemPoolEx::Unlink(Chunk* chunk) {
    // Both lists drop an entry by moving their last one into its place.
    Chunk* lastAvailable = available_.back();
    available_[chunk->availIndex] = lastAvailable;
    lastAvailable->availIndex = chunk->availIndex;
    available_.pop_back();
    Chunk* lastChunk = chunks_.back();
    chunks_[chunk->listIndex] = lastChunk;
    lastChunk->listIndex = chunk->listIndex;
    chunks_.pop_back();
    if (dormant_ == chunk) dormant_ = nullptr;
    UpdateCurrent();
}

void MemPoolEx::Retire(Chunk* chunk) {
    // Every slot is free: the chunk starts over in a new chunk's order.
    chunk->untouched = blocksPerChunk_;
    chunk->freeTop = nullptr;
    chunk->emptyRun = freeRun_;
    if (staleRun_ == UINT64_MAX) staleRun_ = freeRun_ + 2;
    if (available_.size() == 1) {
        // The only chunk with room: it serves next exactly as a new chunk would.
        dormant_ = chunk;
        return;
    }
    Unlink(chunk);
    spares_.push_back(chunk);
}

void MemPoolEx::ReleaseStale() {
    // Spares are in the order they were emptied; those from run r have now
    // stayed unused through the whole of run r + 1.
    if (dormant_ != nullptr && dormant_->used == 0 && dormant_->emptyRun + 1 < freeRun_) {
        Chunk* stale = dormant_;
        Unlink(stale);
        FreeChunk(stale);
    }
    size_t stale = 0;
    while (stale < spares_.size() && spares_[stale]->emptyRun + 1 < freeRun_) FreeChunk(spares_[stale++]);
    if (stale != 0) spares_.erase(spares_.begin(), spares_.begin() + static_cast<std::ptrdiff_t>(stale));
    staleRun_ = UINT64_MAX;
    if (!spares_.empty()) staleRun_ = spares_.front()->emptyRun + 2;
    if (dormant_ != nullptr && dormant_->used == 0) staleRun_ = std::min(staleRun_, dormant_->emptyRun + 2);
}

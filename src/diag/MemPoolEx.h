#pragma once
// A pool of fixed-size blocks that grows by chunks and gives a chunk back
// once all of its blocks are free. An allocation takes the top free slot of
// the newest chunk that has room; a release puts the slot back on top of its
// chunk, so the block freed last is handed out next, and a new chunk hands out
// its last slot first. Not thread-safe: callers that share a pool between
// threads lock around it.
//
// A chunk is a header followed by its slots. Each slot is one pointer-sized
// word and then the block, aligned to alignof(std::max_align_t). The word of
// a block in use points back to its chunk; the word of a freed slot links it
// to the next freed slot of the chunk. Slots never handed out since the chunk
// was (re)made sit below that stack and are taken from the top down, so
// making a chunk touches none of them.
//
// An emptied chunk leaves the pool's count at once but its memory is kept as
// a spare for a while: a pool that keeps crossing a chunk boundary (one block
// made and freed over and over) would otherwise pay the heap twice per block.
// A spare is reset to a new chunk's order when it serves again, and goes back
// to the heap once it has stayed unused across a whole later run of frees.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diag/PoolPoison.h"

class MemPoolEx {
public:
    // blocksPerChunk 0 is taken as 1. name is for diagnostics only.
    MemPoolEx(size_t blockSize, uint16_t blocksPerChunk, const char* name);
    // Frees every chunk, whether or not its blocks are still in use.
    ~MemPoolEx();
    MemPoolEx(const MemPoolEx&) = delete;
    MemPoolEx& operator=(const MemPoolEx&) = delete;

    // A block of BlockSize() bytes, or null when the heap is exhausted.
    void* Alloc() {
        Chunk* chunk = current_;
        if (chunk == nullptr) return AllocFromNewChunk();
        char* block = chunk->freeTop;
        if (block != nullptr) {
            chunk->freeTop = WordOf(block);
        } else {
            block = BlockOf(chunk, --chunk->untouched);
        }
        SetWord(block, reinterpret_cast<char*>(chunk));
        if (++chunk->used == blocksPerChunk_) {
            // The serving chunk is always the last available one.
            available_.pop_back();
            chunk->availIndex = -1;
            UpdateCurrent();
        }
        PoolUnpoison(block, blockSize_);
        freeing_ = false;
        return block;
    }

    // Returns a block from Alloc of this pool; null is ignored.
    void Free(void* memory) {
        if (memory == nullptr) return;
        if (!freeing_) {
            freeing_ = true;
            if (++freeRun_ >= staleRun_) ReleaseStale();
        }
        char* block = static_cast<char*>(memory);
        Chunk* chunk = reinterpret_cast<Chunk*>(WordOf(block));
        PoolPoison(block, stride_ - kWord);
        SetWord(block, chunk->freeTop);
        chunk->freeTop = block;
        const uint32_t wasUsed = chunk->used--;
        if (wasUsed == blocksPerChunk_) {
            chunk->availIndex = static_cast<int32_t>(available_.size());
            available_.push_back(chunk);
            current_ = chunk;
        }
        if (wasUsed == 1) Retire(chunk);
    }

    // Chunks holding blocks now (an entirely free chunk is never counted).
    size_t ChunkCount() const { return chunks_.size() - (dormant_ != nullptr && dormant_->used == 0 ? 1 : 0); }
    // Emptied chunks whose memory is kept for reuse.
    size_t SpareCount() const { return spares_.size() + (dormant_ != nullptr && dormant_->used == 0 ? 1 : 0); }
    // The slot a block of this pool occupies in its chunk (0 … blocks per chunk − 1).
    uint32_t SlotIndex(const void* block) const;
    // Blocks handed out and not yet freed.
    size_t LiveBlocks() const;
    size_t BlockSize() const { return blockSize_; }
    uint16_t BlocksPerChunk() const { return blocksPerChunk_; }
    const char* Name() const { return name_.c_str(); }

private:
    static constexpr size_t kWord = sizeof(void*);

    struct Chunk {
        uint32_t listIndex;   // in chunks_
        int32_t availIndex;   // in available_, -1 when full
        uint32_t used;        // slots handed out
        uint32_t untouched;   // slots 0 … untouched − 1 not handed out since the chunk was made
        char* freeTop;        // the block of the top freed slot, null when none
        uint64_t emptyRun;    // as a spare: the free run that emptied it
    };

    // The word before a block: its chunk while in use, the next free block while free.
    static char* WordOf(const char* block) {
        char* word;
        std::memcpy(&word, block - kWord, sizeof word);
        return word;
    }
    static void SetWord(char* block, const char* value) { std::memcpy(block - kWord, &value, sizeof value); }

    void* AllocFromNewChunk();
    // Takes a spare or makes one chunk, as new, and puts it on both lists;
    // false when memory runs out.
    bool Increase();
    // Makes an emptied chunk a spare: off both lists, or dormant in place.
    void Retire(Chunk* chunk);
    // Takes a chunk off both lists.
    void Unlink(Chunk* chunk);
    // At the first free after an allocation: spares unused since before the
    // previous free run go back to the heap.
    void ReleaseStale();
    void FreeChunk(Chunk* chunk);
    char* BlockOf(Chunk* chunk, uint32_t slot) const {
        return reinterpret_cast<char*>(chunk) + slotsOffset_ + slot * stride_ + kWord;
    }
    void UpdateCurrent() { current_ = available_.empty() ? nullptr : available_.back(); }

    size_t blockSize_;
    uint16_t blocksPerChunk_;
    std::string name_;
    size_t stride_ = 0;       // bytes from one slot to the next
    size_t slotsOffset_ = 0;  // from the chunk start to slot 0 (its word)
    size_t chunkBytes_ = 0;   // 0 when the sizes overflow
    Chunk* current_ = nullptr;  // available_.back(), the chunk that serves next
    bool freeing_ = false;      // the last call was a Free
    uint64_t freeRun_ = 0;      // runs of frees so far
    uint64_t staleRun_ = UINT64_MAX;  // the free run at which the oldest spare goes
    std::vector<Chunk*> chunks_;
    std::vector<Chunk*> available_;  // chunks with a free slot
    std::vector<Chunk*> spares_;     // emptied chunks, oldest first
    // An emptied chunk that was the only one with room stays where it is
    // (the next Alloc would take it back first anyway); it counts as a spare
    // while its used count is 0.
    Chunk* dormant_ = nullptr;
};

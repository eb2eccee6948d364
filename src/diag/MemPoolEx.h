#pragma once
// A pool of fixed-size blocks that grows by chunks and gives a chunk back to
// the heap as soon as all of its blocks are free. An allocation takes the top
// free slot of the newest chunk that has room; a release puts the slot back on
// top of its chunk, so the block freed last is handed out next, and a new
// chunk hands out its last slot first. Not thread-safe: callers that share a
// pool between threads lock around it.
//
// A chunk is a header followed by its slots. Each slot is one pointer-sized
// word and then the block, aligned to alignof(std::max_align_t). The word of
// a block in use points back to its chunk; the word of a free slot links it
// to the next free slot of the chunk, so the free slots form a stack.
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
        chunk->freeTop = WordOf(block);
        SetWord(block, reinterpret_cast<char*>(chunk));
        if (--chunk->freeCount == 0) BecameFull(chunk);
        PoolUnpoison(block, blockSize_);
        ++liveBlocks_;
        return block;
    }

    // Returns a block from Alloc of this pool; null is ignored.
    void Free(void* memory) {
        if (memory == nullptr) return;
        char* block = static_cast<char*>(memory);
        Chunk* chunk = reinterpret_cast<Chunk*>(WordOf(block));
        PoolPoison(block, stride_ - kWord);
        --liveBlocks_;
        SetWord(block, chunk->freeTop);
        chunk->freeTop = block;
        const uint32_t wasFree = chunk->freeCount++;
        if (wasFree == 0 || wasFree + 1 == blocksPerChunk_) AtChunkEdge(chunk, wasFree);
    }

    // Chunks held now (a pool never holds an entirely free chunk).
    size_t ChunkCount() const { return chunks_.size(); }
    // The slot a block of this pool occupies in its chunk (0 … blocks per chunk − 1).
    uint32_t SlotIndex(const void* block) const;
    // Blocks handed out and not yet freed.
    size_t LiveBlocks() const { return liveBlocks_; }
    size_t BlockSize() const { return blockSize_; }
    uint16_t BlocksPerChunk() const { return blocksPerChunk_; }
    const char* Name() const { return name_.c_str(); }

private:
    static constexpr size_t kWord = sizeof(void*);

    struct Chunk {
        uint32_t listIndex;   // in chunks_
        int32_t availIndex;   // in available_, -1 when full
        uint32_t freeCount;   // free slots
        char* freeTop;        // the block of the top free slot, null when full
    };

    // The word before a block: its chunk while in use, the next free block while free.
    static char* WordOf(const char* block) {
        char* word;
        std::memcpy(&word, block - kWord, sizeof word);
        return word;
    }
    static void SetWord(char* block, const char* value) { std::memcpy(block - kWord, &value, sizeof value); }

    void* AllocFromNewChunk();
    // The chunk has no free slot left: it leaves the available list.
    void BecameFull(Chunk* chunk);
    // A free into a full chunk (it becomes available) or of its last used block (it goes).
    void AtChunkEdge(Chunk* chunk, uint32_t wasFree);
    // Makes one chunk and puts it on both lists; false when memory runs out.
    bool Increase();
    void Release(Chunk* chunk);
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
    size_t liveBlocks_ = 0;
    Chunk* current_ = nullptr;  // available_.back(), the chunk that serves next
    std::vector<Chunk*> chunks_;
    std::vector<Chunk*> available_;  // chunks with a free slot
};

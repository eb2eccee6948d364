#pragma once
// A pool of fixed-size blocks that grows by chunks and gives a chunk back to
// the heap as soon as all of its blocks are free. An allocation pops a slot
// index from the newest chunk that has room; a release pushes it back, so the
// block freed last is handed out next. Not thread-safe: callers that share a
// pool between threads lock around it.
//
// Every block is aligned to alignof(std::max_align_t) and preceded by a
// pointer back to its chunk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MemPoolEx {
public:
    // blocksPerChunk 0 is taken as 1. name is for diagnostics only.
    MemPoolEx(size_t blockSize, uint16_t blocksPerChunk, const char* name);
    // Frees every chunk, whether or not its blocks are still in use.
    ~MemPoolEx();
    MemPoolEx(const MemPoolEx&) = delete;
    MemPoolEx& operator=(const MemPoolEx&) = delete;

    // A block of BlockSize() bytes, or null when the heap is exhausted.
    void* Alloc();
    // Returns a block from Alloc of this pool; null is ignored.
    void Free(void* block);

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
    struct Chunk {
        uint32_t listIndex;   // in chunks_
        int32_t availIndex;   // in available_, -1 when full
        uint32_t freeCount;   // entries of freeStack in use
        uint16_t* freeStack;  // free slot indices; the top is handed out next
    };

    // Makes one chunk and puts it on both lists; false when memory runs out.
    bool Increase();
    void Release(Chunk* chunk);
    char* BlockOf(Chunk* chunk, uint32_t slot) const;
    static Chunk* ChunkOf(const void* block);

    size_t blockSize_;
    uint16_t blocksPerChunk_;
    std::string name_;
    size_t stride_ = 0;       // bytes from one slot to the next
    size_t slotsOffset_ = 0;  // from the chunk start to slot 0 (its back pointer)
    size_t chunkBytes_ = 0;   // 0 when the sizes overflow
    size_t liveBlocks_ = 0;
    std::vector<Chunk*> chunks_;
    std::vector<Chunk*> available_;  // chunks with a free slot; the last serves next
};

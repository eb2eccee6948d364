/*
 * Buffers finished lines in a chain of blocks and passes them on in batches. Append fills the
 * front chain under bufferMutex_; WriteBuff swaps the chain out, writes it with that mutex free
 * and returns the blocks for reuse. Where both mutexes are held, writeMutex_ is taken first.
 */
#include "diag/LogTarget.h"

#include <cstdio>
#include <cstring>

const char* LogLevelName(int level) {
    static const char* const kNames[] = {"Critical", "Error", "Maintance", "Warning", "Info", "Debug"};
    if (level < 0 || level > 5) return "Unknown";
    return kNames[level];
}

ILogImpl::ILogImpl() = default;

ILogImpl::~ILogImpl() = default;

ILogImpl::Block ILogImpl::TakeBlock(size_t length) {
    // Runs under bufferMutex_, held by Append. Spare blocks all have kBlockSize, so a longer line
    // gets a block of exactly its own length.
    if (length <= kBlockSize && !spare_.empty()) {
        Block block = std::move(spare_.back());
        spare_.pop_back();
        block.used = 0;
        return block;
    }
    Block block;
    block.capacity = length > kBlockSize ? length : kBlockSize;
    block.data.reset(new char[block.capacity]);
    return block;
}

void ILogImpl::Append(const char* line, size_t length) {
    {
        std::lock_guard<std::mutex> lock(bufferMutex_);
        // Lines are not split: with 65000 bytes used, 536 remain, so a 600-byte line starts a new
        // block.
        if (front_.empty() || front_.back().capacity - front_.back().used < length) {
            front_.push_back(TakeBlock(length));
        }
        Block& block = front_.back();
        memcpy(block.data.get() + block.used, line, length);
        block.used += length;
        pending_ += length;
    }
    // Outside the scope above, because WriteBuff locks bufferMutex_ again and would deadlock.
    if (immediate_) WriteBuff(true, 0);
}

void ILogImpl::WriteBuff(bool force, uint64_t nowMs) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::vector<Block> batch;
    size_t length = 0;
    {
        std::lock_guard<std::mutex> lock(bufferMutex_);
        if (pending_ == 0) return;
        if (!force && !CheckWrite(nowMs)) return;
        batch.swap(front_);
        length = pending_;
        pending_ = 0;
    }
    if (batch.size() == 1) {
        Write(batch[0].data.get(), length);
    } else {
        back_.resize(length);
        size_t at = 0;
        for (const Block& block : batch) {
            memcpy(back_.data() + at, block.data.get(), block.used);
            at += block.used;
        }
        Write(back_.data(), length);
    }
    std::lock_guard<std::mutex> lock(bufferMutex_);
    for (Block& block : batch) {
        // Oversized blocks are left in batch and freed with it.
        if (block.capacity == kBlockSize) spare_.push_back(std::move(block));
    }
}

size_t ILogImpl::PendingBytes() {
    std::lock_guard<std::mutex> lock(bufferMutex_);
    return pending_;
}

void StdoutLog::Write(const char* data, size_t length) {
    fwrite(data, 1, length, stdout);
    fflush(stdout);
}

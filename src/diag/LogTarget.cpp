#include "diag/LogTarget.h"

#include <algorithm>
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

void ILogImpl::SetBacklogLimit(size_t bytes) {
    std::lock_guard<std::mutex> lock(bufferMutex_);
    backlogLimit_ = bytes;
}

void ILogImpl::Append(const char* line, size_t length) {
    {
        std::lock_guard<std::mutex> lock(bufferMutex_);
        // A stalled store must never hold up the logger, nor let memory grow
        // without end: past the limit lines are counted, not kept.
        if (pending_ + inFlight_ + length > backlogLimit_) {
            ++dropped_;
            return;
        }
        if (front_.empty() || front_.back().capacity - front_.back().used < length) {
            front_.push_back(TakeBlock(length));
        }
        Block& block = front_.back();
        memcpy(block.data.get() + block.used, line, length);
        block.used += length;
        pending_ += length;
    }
    if (immediate_) WriteBuff(true, 0);
}

void ILogImpl::WriteBuff(bool force, uint64_t nowMs) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::vector<Block> batch;
    size_t length = 0;
    uint64_t dropped = 0;
    size_t limit = 0;
    {
        std::lock_guard<std::mutex> lock(bufferMutex_);
        if (pending_ == 0 && dropped_ == 0) return;
        if (!force && !CheckWrite(nowMs)) return;
        batch.swap(front_);
        length = pending_;
        inFlight_ = pending_;
        pending_ = 0;
        dropped = dropped_;
        dropped_ = 0;
        limit = backlogLimit_;
    }
    // The lines dropped all came after this batch (nothing is kept once the
    // limit is reached until the next swap), so their count closes it.
    char note[64];
    size_t noteLength = 0;
    if (dropped != 0) {
        noteLength = static_cast<size_t>(
            snprintf(note, sizeof note, "log: %llu lines dropped\n", static_cast<unsigned long long>(dropped)));
    }
    if (batch.size() == 1 && noteLength == 0) {
        Write(batch[0].data.get(), length);
    } else {
        // Reserved once for the whole backlog: growing (and unmapping) a large
        // buffer here would hold the address-space lock that loggers' page faults wait on.
        const size_t total = length + noteLength;
        if (back_.capacity() < total) back_.reserve(std::max(total, std::min(limit, kDefaultBacklogLimit) + sizeof note));
        back_.resize(length + noteLength);
        size_t at = 0;
        for (const Block& block : batch) {
            memcpy(back_.data() + at, block.data.get(), block.used);
            at += block.used;
        }
        memcpy(back_.data() + at, note, noteLength);
        Write(back_.data(), length + noteLength);
    }
    std::lock_guard<std::mutex> lock(bufferMutex_);
    inFlight_ = 0;
    for (Block& block : batch) {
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

#pragma once
// Log targets: where the formatted lines of one or more categories end up.
// Lines collect in a front buffer; WriteBuff swaps it out and hands it to Write
// as the back buffer, so loggers are only held for the swap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The name written in every line: 0 "Critical", 1 "Error", 2 "Maintance",
// 3 "Warning", 4 "Info", 5 "Debug", anything else "Unknown".
const char* LogLevelName(int level);

class ILogImpl {
public:
    ILogImpl();
    virtual ~ILogImpl();
    // The target text this target was created for (a file path, "1" or "0").
    virtual const char* GetTarget() const = 0;
    // Stores one batch of lines; runs on one thread at a time.
    virtual void Write(const char* data, size_t length) = 0;
    virtual void CheckLogSegment() {}
    // Whether pending lines are due at nowMs; called with the buffer locked.
    virtual bool CheckWrite(uint64_t nowMs) { return true; }

    // Queues one finished line; an immediate target writes it out at once.
    void Append(const char* line, size_t length);
    // Writes the pending lines when forced or when CheckWrite says they are due.
    void WriteBuff(bool force, uint64_t nowMs);

    // Bytes of lines the target holds unwritten (queued and being written) before
    // it drops further lines; the next batch written ends with "log: N lines dropped".
    void SetBacklogLimit(size_t bytes);
    static constexpr size_t kDefaultBacklogLimit = 64u << 20;

    void SetImmediate(bool immediate) { immediate_ = immediate; }
    bool IsImmediate() const { return immediate_; }
    // Bytes waiting in the front buffer.
    size_t PendingBytes();

protected:
    // Guarded by the buffer mutex; CheckWrite may read it.
    size_t pending_ = 0;

    // The front buffer is a chain of blocks so that a logger never copies the
    // lines already queued when it needs more room, however far Write lags behind.
    // Written blocks are kept for reuse, as is the back buffer: like buffers that
    // only grow, this keeps allocation (and the page faults that can stall a
    // logger while the writer maps memory) out of the steady state.
    static constexpr size_t kBlockSize = 65536;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        size_t capacity = 0;
        size_t used = 0;
    };
    Block TakeBlock(size_t length);

    std::mutex bufferMutex_;
    // Held across swap and Write: two writers (immediate loggers, the write
    // thread at exit) must never swap while the other still writes the back buffer.
    std::mutex writeMutex_;
    std::vector<Block> front_;  // guarded by bufferMutex_, each block holds whole lines
    std::vector<Block> spare_;  // guarded by bufferMutex_
    std::vector<char> back_;    // guarded by writeMutex_: the blocks joined for one Write
    // Guarded by bufferMutex_. inFlight_ counts the bytes Write is storing now:
    // they still take memory, so they count against the limit.
    size_t backlogLimit_ = kDefaultBacklogLimit;
    size_t inFlight_ = 0;
    uint64_t dropped_ = 0;
    bool immediate_ = false;
};

// Target "1": standard output, flushed after every batch.
class StdoutLog : public ILogImpl {
public:
    const char* GetTarget() const override { return "1"; }
    void Write(const char* data, size_t length) override;
};

// Target "0": discards everything.
class NulLog : public ILogImpl {
public:
    const char* GetTarget() const override { return "0"; }
    void Write(const char* data, size_t length) override {}
};

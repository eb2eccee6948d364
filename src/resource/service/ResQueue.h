#pragma once
// The queues between the service's threads: load requests ordered by a 64-bit
// key (priority and id, or a due time), each with its own lock and the event its
// consumers wait on; and the completed list the main thread delivers from.
// A record belongs to one queue or one thread at a time: it is handed over, so
// no two threads ever share one.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "net/Event.h"
#include "net/Mutex.h"
#include "resource/ResLoadInfo.h"

using ResLoadRecord = std::unique_ptr<ResLoadInfo>;

class ResQueue {
public:
    // Inserts info under key (after equal keys) and wakes the waiting consumers
    // (some of them may be disabled, so one wake-up is not enough).
    void Push(uint64_t key, ResLoadRecord info);
    // Removes the entry with the smallest key (its key into key when given);
    // null when empty.
    ResLoadRecord PopFirst(uint64_t* key = nullptr);
    // Removes the first entry when its key is below limit (a due time earlier than now).
    ResLoadRecord PopFirstBelow(uint64_t limit);
    // True when the first key is below limit.
    bool HasKeyBelow(uint64_t limit);
    // Without taking the lock, so idle checks every frame cost the workers nothing.
    bool Empty() const { return size_.load(std::memory_order_acquire) == 0; }
    size_t Size() const { return size_.load(std::memory_order_acquire); }
    // Removes every entry, in key order.
    std::vector<ResLoadRecord> TakeAll();

    // Waits up to ms until ready() holds. ready() is checked under the event's
    // mutex, which Push takes too, so a push made after the check is not missed.
    template <class Ready>
    int WaitFor(Ready ready, int ms) {
        return event_.WaitFor(ready, ms);
    }
    void WakeAll() { event_.Broadcast(); }

private:
    Mutex lock_;
    Event event_;
    std::multimap<uint64_t, ResLoadRecord> entries_;
    std::atomic<size_t> size_{0};
};

// Finished requests waiting for the main thread, in completion order.
class ResCompletedList {
public:
    void Append(ResLoadRecord info);
    // Moves every entry into out (which is cleared first).
    void SwapInto(std::vector<ResLoadRecord>& out);
    bool Empty() const { return size_.load(std::memory_order_acquire) == 0; }

private:
    Mutex lock_;
    std::vector<ResLoadRecord> entries_;
    std::atomic<size_t> size_{0};
};

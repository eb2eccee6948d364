#pragma once
// A bounded multi-thread FIFO: a ring of capacity + 1 slots, separate push and
// pop locks, a semaphore counting items and one counting free space.
#include <vector>

#include "net/Mutex.h"
#include "net/Semaphore.h"

template <class T>
class _ThreadQueue {
public:
    explicit _ThreadQueue(unsigned capacity)
        : ring_(capacity + 1), space_(capacity), capacity_(capacity) {}
    _ThreadQueue(const _ThreadQueue&) = delete;
    _ThreadQueue& operator=(const _ThreadQueue&) = delete;

    // Appends value, waiting up to ms milliseconds for space (0: no wait, < 0: as
    // long as it takes). False when there was no space.
    bool Push(const T& value, int ms) {
        if (ms < 0)
            space_.Down();
        else if (space_.TryDown(ms) != 0)
            return false;
        {
            MutexLock lock(pushMutex_);
            ring_[tail_] = value;
            tail_ = (tail_ + 1) % ring_.size();
        }
        items_.Up();
        return true;
    }
    // Takes the oldest value, waiting up to ms milliseconds (0: no wait). False when empty.
    bool Pop(T* out, int ms) {
        if (items_.TryDown(ms) != 0) return false;
        {
            MutexLock lock(popMutex_);
            *out = ring_[head_];
            ring_[head_] = T();
            head_ = (head_ + 1) % ring_.size();
        }
        space_.Up();
        return true;
    }
    unsigned Capacity() const { return capacity_; }

private:
    std::vector<T> ring_;
    size_t head_ = 0;
    size_t tail_ = 0;
    Mutex pushMutex_;
    Mutex popMutex_;
    Semaphore items_{0};
    Semaphore space_;
    unsigned capacity_;
};

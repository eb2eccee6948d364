/*
 * Hands load records between threads by moving them in and out under a lock. size_ is updated
 * under that lock after each change, so Empty() can answer without it. The pops therefore check
 * twice: another consumer may take the last entry between the quick look and the lock.
 */
#include "resource/service/ResQueue.h"

void ResQueue::Push(uint64_t key, ResLoadRecord info) {
    {
        MutexLock lock(lock_);
        entries_.emplace(key, std::move(info));
        size_.store(entries_.size(), std::memory_order_release);
    }
    // Comes after size_ is stored, so a woken consumer that tests Empty() sees the new entry.
    event_.Broadcast();
}

ResLoadRecord ResQueue::PopFirst(uint64_t* key) {
    if (Empty()) return nullptr;
    MutexLock lock(lock_);
    if (entries_.empty()) return nullptr;
    auto first = entries_.begin();
    if (key) *key = first->first;
    ResLoadRecord info = std::move(first->second);
    entries_.erase(first);
    size_.store(entries_.size(), std::memory_order_release);
    return info;
}

ResLoadRecord ResQueue::PopFirstBelow(uint64_t limit) {
    if (Empty()) return nullptr;
    MutexLock lock(lock_);
    // The limit is exclusive: with limit 1000, key 999 is taken and key 1000 stays.
    if (entries_.empty() || entries_.begin()->first >= limit) return nullptr;
    auto first = entries_.begin();
    ResLoadRecord info = std::move(first->second);
    entries_.erase(first);
    size_.store(entries_.size(), std::memory_order_release);
    return info;
}

// The answer can be outdated at once, so a following PopFirstBelow may still return null.
bool ResQueue::HasKeyBelow(uint64_t limit) {
    if (Empty()) return false;
    MutexLock lock(lock_);
    return !entries_.empty() && entries_.begin()->first < limit;
}

std::vector<ResLoadRecord> ResQueue::TakeAll() {
    std::vector<ResLoadRecord> all;
    MutexLock lock(lock_);
    all.reserve(entries_.size());
    for (auto& entry : entries_)
        all.push_back(std::move(entry.second));
    entries_.clear();
    size_.store(0, std::memory_order_release);
    return all;
}

void ResCompletedList::Append(ResLoadRecord info) {
    MutexLock lock(lock_);
    entries_.push_back(std::move(info));
    size_.store(entries_.size(), std::memory_order_release);
}

void ResCompletedList::SwapInto(std::vector<ResLoadRecord>& out) {
    // Clearing first destroys leftover records, which the swap would otherwise put back into the
    // list.
    out.clear();
    if (Empty()) return;
    MutexLock lock(lock_);
    out.swap(entries_);
    size_.store(0, std::memory_order_release);
}

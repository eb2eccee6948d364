/*
 * Hands out release candidates either as one whole batch or one by one in order of due time.
 */
#include "resource/obj/ResReleaseQueue.h"

std::set<uint32_t> ResReleaseQueue::TakeFast() {
    std::set<uint32_t> taken;
    taken.swap(fast_);
    return taken;
}

bool ResReleaseQueue::PopDue(uint64_t now_ms, uint64_t& due_ms, uint32_t& handle) {
    auto first = timed_.begin();
    // An entry due exactly now waits: at now_ms 500, 499 pops and 500 stays.
    if (first == timed_.end() || first->first >= now_ms) return false;
    due_ms = first->first;
    handle = first->second;
    timed_.erase(first);
    return true;
}

void ResReleaseQueue::Clear() {
    fast_.clear();
    timed_.clear();
}

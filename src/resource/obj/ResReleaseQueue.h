#pragma once
// The manager's two release queues: handles to release in the next update, and
// handles due at an engine-clock time (ms). Entries are only candidates; the
// manager checks each against its object when it comes up.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

class ResReleaseQueue {
public:
    // Releases on throttled devices are capped at this many per update.
    static constexpr size_t kThrottledReleasesPerFrame = 6;

    void AddFast(uint32_t handle) { fast_.insert(handle); }
    void AddTimed(uint64_t due_ms, uint32_t handle) { timed_.emplace(due_ms, handle); }

    // Hands out the fast set and empties it.
    std::set<uint32_t> TakeFast();
    // True with the earliest entry due strictly before now_ms, removing it.
    bool PopDue(uint64_t now_ms, uint64_t& due_ms, uint32_t& handle);

    void Clear();
    size_t FastCount() const { return fast_.size(); }
    size_t TimedCount() const { return timed_.size(); }

private:
    std::set<uint32_t> fast_;
    std::multimap<uint64_t, uint32_t> timed_;
};

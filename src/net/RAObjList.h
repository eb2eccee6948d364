#pragma once
// The handler table: a connection id is the index of its slot. Freed indices
// are reused most recently freed first, but only once released: an erased slot
// stays retired until its disconnect has reached the main thread, so an id is
// never handed to a new connection while a script may still act on the old one.
#include <cstdint>
#include <vector>

class BasicNetworkHandler;

struct RegisterTableItem {
    BasicNetworkHandler* handler = nullptr;
    // Bytes queued for writing; the socket is watched for writability while > 0.
    int64_t pendingWrite = 0;
    // Advances on every insert, so a stale request for a reused id can be told apart.
    uint32_t generation = 0;
};

class RAObjList {
public:
    // Stores handler in a free slot (growing to 32 slots, then doubling) and
    // returns its index.
    uint32_t Insert(BasicNetworkHandler* handler);
    // Marks the slot free for lookups; its index waits for Release.
    void Erase(uint32_t id);
    // Makes an erased slot's index available to Insert.
    void Release(uint32_t id);
    // The in-use slot of id, or null.
    RegisterTableItem* Find(uint32_t id);
    const RegisterTableItem* Find(uint32_t id) const;
    // Iteration bounds over in-use slots: [Begin(), End()); test InUse(i).
    uint32_t Begin() const { return begin_; }
    uint32_t End() const { return end_; }
    bool InUse(uint32_t id) const { return id < inUse_.size() && inUse_[id] == kInUse; }
    RegisterTableItem& At(uint32_t id) { return items_[id]; }
    uint32_t LiveCount() const { return live_; }

private:
    enum : uint8_t { kFree = 0, kInUse = 1, kRetired = 2 };
    std::vector<RegisterTableItem> items_;
    std::vector<uint8_t> inUse_;
    std::vector<uint32_t> freeStack_;
    uint32_t begin_ = 0;
    uint32_t end_ = 0;
    uint32_t live_ = 0;
};

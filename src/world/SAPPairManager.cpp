/*
 * Keeps pairs in a dense array and finds them through a linear-probing hash table whose slots hold
 * a key and an array index. AddPair appends a pair and fills its slot, while RemoveByKey empties
 * the slot and moves the last pair into the hole, so both structures must change together. The
 * table stays at most half full, so a probe always meets an empty slot and ends.
 */
#include "world/SAPPairManager.h"

#include <algorithm>
#include <utility>

namespace SweepAndPrune {

namespace {
constexpr uint32_t kInitialSlots = 1024;  // a power of two
}

// The shift keeps the top 10 bits of the hashed key, enough for 1024 slots; Grow must change it
// together with mask_.
PairManager::PairManager()
    : slots_(kInitialSlots, Slot{kEmpty, 0}), mask_(kInitialSlots - 1), shift_(32 - 10) {}

uint32_t PairManager::Probe(uint32_t key) const {
    uint32_t slot = Home(key);
    while (slots_[slot].key != key && slots_[slot].key != kEmpty) slot = (slot + 1) & mask_;
    return slot;
}

Pair* PairManager::FindByKey(uint32_t key) {
    const Slot& slot = slots_[Probe(key)];
    return slot.key == key ? &pairs_[slot.index] : nullptr;
}

const Pair* PairManager::FindPair(uint32_t id0, uint32_t id1) const {
    uint32_t key = GetKey(id0, id1);
    const Slot& slot = slots_[Probe(key)];
    return slot.key == key ? &pairs_[slot.index] : nullptr;
}

Pair* PairManager::AddPair(uint32_t id0, uint32_t id1, const void* object0, const void* object1) {
    uint32_t key = GetKey(id0, id1);
    uint32_t slot = Probe(key);
    if (slots_[slot].key == key) return &pairs_[slots_[slot].index];
    if ((pairs_.size() + 1) * 2 > slots_.size()) {
        Grow();
        // Growing rehashed every entry, so the slot found above is stale. With 1024 slots, the
        // 513th pair gets here.
        slot = Probe(key);
    }
    if (id0 > id1) {
        std::swap(id0, id1);
        std::swap(object0, object1);
    }
    slots_[slot] = Slot{key, static_cast<uint32_t>(pairs_.size())};
    pairs_.push_back(Pair{static_cast<uint16_t>(id0), static_cast<uint16_t>(id1), object0, object1,
                          nullptr, Pair::kAllocated});
    return &pairs_.back();
}

bool PairManager::RemoveByKey(uint32_t key) {
    uint32_t slot = Probe(key);
    if (slots_[slot].key != key) return false;
    uint32_t index = slots_[slot].index;
    EraseSlot(slot);
    uint32_t last = static_cast<uint32_t>(pairs_.size() - 1);
    if (index != last) {
        const Pair& moved = pairs_[last];
        // Looked up after EraseSlot, which may have shifted this entry. When the removed pair was
        // itself last, its slot is already gone and must not be written.
        slots_[Probe(GetKey(moved.id0, moved.id1))].index = index;
        pairs_[index] = moved;
    }
    pairs_.pop_back();
    return true;
}

void PairManager::EraseSlot(uint32_t slot) {
    uint32_t gap = slot;
    for (uint32_t next = (gap + 1) & mask_; slots_[next].key != kEmpty; next = (next + 1) & mask_) {
        // An entry may fill the gap only if its home does not lie in (gap, next].
        uint32_t home = Home(slots_[next].key);
        if (((next - home) & mask_) >= ((next - gap) & mask_)) {
            slots_[gap] = slots_[next];
            gap = next;
        }
    }
    slots_[gap] = Slot{kEmpty, 0};
}

void PairManager::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{kEmpty, 0});
    mask_ = static_cast<uint32_t>(slots_.size() - 1);
    shift_ -= 1;
    for (const Slot& entry : old) {
        if (entry.key != kEmpty) slots_[Probe(entry.key)] = entry;
    }
}

void PairManager::FindAssociatePairs(const Bitset& ids, std::vector<uint32_t>& keys) const {
    keys.clear();
    for (const Pair& pair : pairs_) {
        if (ids.Test(pair.id0) || ids.Test(pair.id1)) keys.push_back(GetKey(pair.id0, pair.id1));
    }
    std::sort(keys.begin(), keys.end());
}

void PairManager::RemovePairs(const Bitset& ids) {
    std::vector<uint32_t> keys;
    FindAssociatePairs(ids, keys);
    // The keys were collected first because each removal reorders pairs_.
    for (uint32_t key : keys) RemoveByKey(key);
}

}  // namespace SweepAndPrune

#pragma once
// The live pairs of the broad phase, looked up by their key
// (id0 << 16) | id1. Pairs sit in one dense array (so scans over all pairs
// are cheap) indexed by an open-addressing hash table. Pointers to pairs are
// valid only until the next AddPair or RemovePair.
#include <cstdint>
#include <vector>

#include "world/SAPBitset.h"
#include "world/SAPTypes.h"

namespace SweepAndPrune {

class PairManager {
public:
    PairManager();

    // The pair of the two ids in either order, or null.
    Pair* FindPair(uint32_t id0, uint32_t id1) { return FindByKey(GetKey(id0, id1)); }
    const Pair* FindPair(uint32_t id0, uint32_t id1) const;
    Pair* FindByKey(uint32_t key);
    // The existing pair, or a new one (flags kAllocated) holding the objects in
    // id order; object0 belongs to id0 as passed.
    Pair* AddPair(uint32_t id0, uint32_t id1, const void* object0, const void* object1);
    // Deletes the pair; false when there was none.
    bool RemovePair(uint32_t id0, uint32_t id1) { return RemoveByKey(GetKey(id0, id1)); }
    bool RemoveByKey(uint32_t key);
    // The keys, ascending, of the pairs in which either id is in ids.
    void FindAssociatePairs(const Bitset& ids, std::vector<uint32_t>& keys) const;
    // Deletes every pair in which either id is in ids.
    void RemovePairs(const Bitset& ids);

    size_t PairCount() const { return pairs_.size(); }
    // Every live pair, in no particular order.
    const std::vector<Pair>& AllPairs() const { return pairs_; }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    struct Slot {
        uint32_t key;
        uint32_t index;
    };

    uint32_t Home(uint32_t key) const { return (key * 2654435769u) >> shift_; }
    // The slot holding key, or the empty slot where it would go.
    uint32_t Probe(uint32_t key) const;
    void Grow();
    // Empties a slot and moves later entries of its run back into the gap.
    void EraseSlot(uint32_t slot);

    std::vector<Pair> pairs_;
    std::vector<Slot> slots_;
    uint32_t mask_;
    uint32_t shift_;
};

}  // namespace SweepAndPrune

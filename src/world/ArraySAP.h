#pragma once
// Three-axis sweep and prune over axis-aligned boxes. Owners register boxes
// with a group and a mask; the overlapping pairs are kept up to date as boxes
// move, and their appearances and disappearances are reported once per frame
// by DumpPairs, in ascending pair-key order. Insertions and removals wait for
// that call so many boxes are inserted with one pruning pass.
//
// Keys are inclusive: boxes that touch at one coordinate overlap. Among equal
// keys every minimum endpoint sorts before every maximum endpoint, so this
// holds whichever way the boxes came to touch.
//
// A box that moves far (past more endpoints than a short walk would cost)
// is taken out of the walks and re-inserted by the next DumpPairs together
// with the new boxes; the pairs it keeps are not reported again. Until then
// its pairs are those of its old place, while queries already find it at the
// new one.
//
// Calls made from inside a listener (AddObject, UpdateObject, RemoveObject)
// are applied in call order once the report is over and show up in the next
// DumpPairs; AddObject still answers the new id at once.
#include <cstdint>
#include <vector>

#include "world/SAPBitset.h"
#include "world/SAPPairManager.h"
#include "world/SAPTypes.h"

namespace SweepAndPrune {

class ArraySAP : public PairManager {
public:
    // Told about pairs as DumpPairs reports them; objects come in id order.
    class SAPCommonListner {
    public:
        virtual ~SAPCommonListner() = default;
        // Returns the pointer kept as the pair's user data.
        virtual void* OnPairCreate(const void* object0, const void* object1) { return nullptr; }
        // userData is what OnPairCreate returned for this pair.
        virtual void OnPairDelete(const void* object0, const void* object1, void* userData) {}
    };
    // Told about each box a query finds; x and y are the query's minimum corner.
    class SAPQueryListner {
    public:
        virtual ~SAPQueryListner() = default;
        virtual void OnQueryObject(const void* userData, float x, float y) = 0;
    };
    // One box of a pruning set: its minimum x key and its id, with copies of
    // its other keys and filter so the pruning pass reads one array in order.
    struct BPMinPosInfo {
        uint32_t minKey;
        uint32_t id;
        uint32_t maxKey;
        InnerAABB y;
        InnerAABB z;
        uint16_t group;
        uint16_t mask;
    };

    ArraySAP();

    // Registers a box that joins the pairs at the next DumpPairs. Reuses the
    // most recently freed id. kInvalidId (and one log line) when 65,536 boxes
    // are live or waiting.
    uint32_t AddObject(void* userData, const AABB& aabb, uint16_t group, uint16_t mask);
    // Moves a box (or replaces the bounds of one still waiting); ids that are
    // not live, or already queued for removal, are ignored.
    void UpdateObject(uint32_t id, const AABB& aabb);
    // Cancels a waiting box at once (its id is free again), or queues an
    // inserted one for the next DumpPairs; other ids are ignored.
    void RemoveObject(uint32_t id);
    // Applies queued removals and insertions and reports every pair change.
    // Ignored when called from inside a report.
    void DumpPairs();
    // The pair listener; null: changes are kept but not reported.
    void SetCommonListner(SAPCommonListner* listener) { listener_ = listener; }
    // Counts the inserted boxes that overlap aabb and whose group shares a bit
    // with mask, telling listener (may be null) about each. Boxes waiting for
    // insertion or removal are not found; pair state is not touched.
    uint32_t QueryObjectsByAABB(const AABB& aabb, SAPQueryListner* listener, uint16_t mask);
    // Replaces pairs with the current (not ended) pairs that contain id, by key.
    void QueryObjectAssociatePairs(uint32_t id, std::vector<Pair>& pairs) const;

    // Boxes live or waiting (what the 65,536 limit counts).
    uint32_t LiveCount() const { return static_cast<uint32_t>(boxes_.size() - freeIds_.size()); }
    // Whether id names a box that is waiting for insertion or inserted.
    bool IsLive(uint32_t id) const { return waiting_.Test(id) || inserted_.Test(id); }

private:
    enum class OpKind : uint8_t { Add, Update, Remove };
    struct DeferredOp {
        OpKind kind;
        uint32_t id;
        AABB aabb;
    };

    void ApplyAdd(uint32_t id, const AABB& aabb);
    void ApplyUpdate(uint32_t id, const AABB& aabb);
    void ApplyRemove(uint32_t id);
    void ApplyDeferred();

    // Whether moving box to keys would walk past many endpoints on some axis.
    bool MovesFar(const SAPBox& box, const InnerAABB* keys) const;
    void MoveMin(SAPBox& box, int axis, uint32_t key);
    void MoveMax(SAPBox& box, int axis, uint32_t key);
    void BatchRemove();
    void BatchCreate();
    // Drops the endpoints of relocating boxes and merges in added; renumbers.
    void InsertEndpoints(int axis, std::vector<SAPEndPoint>& added);
    void Prune(const std::vector<BPMinPosInfo>& first, const std::vector<BPMinPosInfo>& second);
    // Rewrites the stored positions of the endpoints of one axis from start on.
    void Renumber(int axis, uint32_t start);

    void AddPairChange(const SAPBox& a, const SAPBox& b);
    void RemovePairChange(const SAPBox& a, const SAPBox& b);

    std::vector<SAPEndPoint> axes_[3];
    std::vector<SAPBox> boxes_;
    std::vector<uint32_t> freeIds_;      // a stack: the last one is reused first
    std::vector<CreateData> creates_;    // boxes waiting for insertion
    std::vector<uint32_t> createIndex_;  // per id: its entry in creates_
    std::vector<uint32_t> removals_;     // ids waiting for removal, in call order
    std::vector<uint32_t> relocations_;  // inserted boxes that moved far
    std::vector<uint32_t> changes_;      // keys of dirty pairs (sorted when reported)
    std::vector<DeferredOp> deferred_;   // calls made from inside a report
    std::vector<uint32_t> scratchKeys_;
    std::vector<SAPEndPoint> scratchEnds_;
    std::vector<BPMinPosInfo> newBoxes_;
    std::vector<BPMinPosInfo> oldBoxes_;
    Bitset waiting_;
    Bitset inserted_;
    Bitset removing_;
    Bitset relocating_;
    SAPCommonListner* listener_ = nullptr;
    int reportDepth_ = 0;
};

}  // namespace SweepAndPrune

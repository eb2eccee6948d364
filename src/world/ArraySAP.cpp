/*
 * Tracks which boxes overlap by keeping the box endpoints sorted on three axes and reporting pairs
 * that begin or end. Short moves shift endpoints at once and mark pair changes; additions,
 * removals and far moves wait in lists until DumpPairs applies them in bulk and then calls the
 * listener. While a report or query runs, reportDepth_ is above zero and calls that change boxes
 * are queued, then replayed when the outermost one finishes. Each box stores its positions in the
 * axis arrays, so whatever moves an endpoint must also update its owner.
 */
#include "world/ArraySAP.h"

#include <algorithm>

#include "diag/Log.h"

namespace SweepAndPrune {

namespace {

// Inclusive overlap of two boxes on one axis, by key.
inline bool OverlapOn(const SAPBox& a, const SAPBox& b, int axis) {
    // Touching counts as overlap: [1, 5] and [5, 9] pair up.
    return a.maxKey[axis] >= b.minKey[axis] && b.maxKey[axis] >= a.minKey[axis];
}

// Overlap on the two axes other than axis.
inline bool OverlapOthers(const SAPBox& a, const SAPBox& b, int axis) {
    static constexpr int kNext[3] = {1, 2, 0};
    static constexpr int kLast[3] = {2, 0, 1};
    return OverlapOn(a, b, kNext[axis]) && OverlapOn(a, b, kLast[axis]);
}

inline bool CanPair(const SAPBox& a, const SAPBox& b) {
    return GroupsMatch(a.group, a.mask, b.group, b.mask);
}

// At equal keys a minimum sorts before a maximum.
inline bool EndpointLess(const SAPEndPoint& a, const SAPEndPoint& b) {
    // This matches where MoveMin and MoveMax stop, so a bulk insert and a walk leave touching
    // boxes in the same relative order.
    return a.key != b.key ? a.key < b.key : (!a.IsMax() && b.IsMax());
}

// A move that would pass more endpoints than this on one axis is done by
// re-insertion instead of a walk.
constexpr uint32_t kFarMove = 64;

}  // namespace

// These sets are indexed by box id. A box is waiting until its endpoints enter the axes, then
// inserted; removing and relocating are set on top of inserted.
ArraySAP::ArraySAP()
    : waiting_(kMaxBoxes), inserted_(kMaxBoxes), removing_(kMaxBoxes), relocating_(kMaxBoxes) {}

// The id is reserved and returned at once, even during a report, so the caller can already use it
// in later calls. The box takes part in pairs and queries only after a following DumpPairs has
// inserted it.
uint32_t ArraySAP::AddObject(void* userData, const AABB& aabb, uint16_t group, uint16_t mask) {
    if (LiveCount() >= kMaxBoxes) {
        CCLog(1, "ArraySAP::AddObject refused: all %u box ids are in use", kMaxBoxes);
        return kInvalidId;
    }
    uint32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = static_cast<uint32_t>(boxes_.size());
        boxes_.emplace_back();
        // Grows in step with boxes_, so that every id can index it.
        createIndex_.push_back(0);
    }
    SAPBox& box = boxes_[id];
    // A reused id still carries the keys and positions of its former box.
    box = SAPBox{};
    box.group = group;
    box.mask = mask;
    box.id = id;
    box.userData = userData;
    if (reportDepth_ > 0) {
        deferred_.push_back(DeferredOp{OpKind::Add, id, aabb});
    } else {
        ApplyAdd(id, aabb);
    }
    return id;
}

void ArraySAP::UpdateObject(uint32_t id, const AABB& aabb) {
    if (reportDepth_ > 0) {
        deferred_.push_back(DeferredOp{OpKind::Update, id, aabb});
    } else {
        ApplyUpdate(id, aabb);
    }
}

void ArraySAP::RemoveObject(uint32_t id) {
    if (reportDepth_ > 0) {
        deferred_.push_back(DeferredOp{OpKind::Remove, id, AABB{}});
    } else {
        ApplyRemove(id);
    }
}

void ArraySAP::ApplyAdd(uint32_t id, const AABB& aabb) {
    waiting_.Set(id, true);
    // Remembers the slot in creates_, so that an update or removal before insertion finds it
    // without a search.
    createIndex_[id] = static_cast<uint32_t>(creates_.size());
    creates_.push_back(CreateData{id, aabb});
}

void ArraySAP::ApplyUpdate(uint32_t id, const AABB& aabb) {
    // Without endpoints there is nothing to move; the latest bounds simply replace the earlier
    // ones.
    if (waiting_.Test(id)) {
        creates_[createIndex_[id]].aabb = aabb;
        return;
    }
    if (!inserted_.Test(id) || removing_.Test(id)) return;
    SAPBox& box = boxes_[id];
    InnerAABB keys[3];
    for (int axis = 0; axis < 3; ++axis) keys[axis] = EncodeAxis(aabb.min[axis], aabb.max[axis]);
    // Once marked, a box stays marked until DumpPairs, and further updates only overwrite its
    // keys.
    if (!relocating_.Test(id) && MovesFar(box, keys)) {
        relocating_.Set(id, true);
        relocations_.push_back(id);
    }
    if (relocating_.Test(id)) {
        // Its endpoints stay where they were until DumpPairs re-inserts it.
        for (int axis = 0; axis < 3; ++axis) {
            // From here on the keys describe the new place and the axis entries the old one. For
            // that reason the walks skip pairs with a relocating box, and queries test it through
            // relocations_.
            box.minKey[axis] = keys[axis].min;
            box.maxKey[axis] = keys[axis].max;
        }
        return;
    }
    // The minimum goes first on each axis, and MoveMax relies on that. Pairs may start and end
    // again in between: going from [20, 30] to [1, 5] past [10, 12], MoveMin starts a pair and
    // MoveMax ends it. DumpPairs sees just the final flags and reports nothing.
    for (int axis = 0; axis < 3; ++axis) {
        MoveMin(box, axis, keys[axis].min);
        MoveMax(box, axis, keys[axis].max);
    }
}

// Looks kFarMove entries ahead of each endpoint in the direction it moves: if
// the new key lies beyond, the walk would pass at least that many.
bool ArraySAP::MovesFar(const SAPBox& box, const InnerAABB* keys) const {
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<SAPEndPoint>& ends = axes_[axis];
        const uint32_t positions[2] = {box.minPos[axis], box.maxPos[axis]};
        const uint32_t targets[2] = {keys[axis].min, keys[axis].max};
        for (int end = 0; end < 2; ++end) {
            const uint32_t pos = positions[end], key = targets[end];
            // For an endpoint at 100 this looks at entry 36. If that key is greater than the new
            // one, entries 36 to 99 all have to be passed. An endpoint with fewer than 64 entries
            // on that side is walked instead.
            if (pos >= kFarMove && ends[pos - kFarMove].key > key) return true;
            if (pos + kFarMove < ends.size() && ends[pos + kFarMove].key < key) return true;
        }
    }
    return false;
}

void ArraySAP::ApplyRemove(uint32_t id) {
    if (waiting_.Test(id)) {
        uint32_t index = createIndex_[id];
        // The last entry fills the gap, so its box's createIndex_ must follow. When the removed
        // entry is itself the last, this copies it onto itself before the pop.
        creates_[index] = creates_.back();
        createIndex_[creates_[index].id] = index;
        creates_.pop_back();
        waiting_.Set(id, false);
        // The id can be reused right away, because a waiting box has no endpoints and no pairs.
        freeIds_.push_back(id);
        return;
    }
    if (!inserted_.Test(id) || removing_.Test(id)) return;
    // The box keeps its endpoints and pairs until BatchRemove, so its id is not freed yet. A
    // second removal is ignored by the test above.
    removing_.Set(id, true);
    removals_.push_back(id);
}

// Replays the calls in the order they were made, so an addition made during a report is applied
// before updates or removals of the id it returned.
void ArraySAP::ApplyDeferred() {
    // Applying a call may not defer again (no report is running), so the
    // list is stable while it is walked.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        const DeferredOp op = deferred_[i];
        switch (op.kind) {
        case OpKind::Add: ApplyAdd(op.id, op.aabb); break;
        case OpKind::Update: ApplyUpdate(op.id, op.aabb); break;
        case OpKind::Remove: ApplyRemove(op.id); break;
        }
    }
    deferred_.clear();
}

void ArraySAP::AddPairChange(const SAPBox& a, const SAPBox& b) {
    // A fresh record is marked new and queued once; the assignment also drops kAllocated, so
    // finding the same pair again skips that branch. For a pair marked as ended, clearing kRemoved
    // revives it, and DumpPairs then has nothing to report.
    Pair* pair = AddPair(a.id, b.id, a.userData, b.userData);
    if (pair->flags & Pair::kAllocated) {
        pair->flags = Pair::kDirty | Pair::kNew;
        changes_.push_back(GetKey(a.id, b.id));
    }
    pair->flags &= ~Pair::kRemoved;
}

void ArraySAP::RemovePairChange(const SAPBox& a, const SAPBox& b) {
    uint32_t key = GetKey(a.id, b.id);
    Pair* pair = FindByKey(key);
    if (pair == nullptr) return;
    // The record is only marked, because OnPairDelete still needs its userData. The kDirty test
    // keeps a pair that is already queued from being queued again.
    if (!(pair->flags & Pair::kDirty)) {
        pair->flags |= Pair::kDirty;
        changes_.push_back(key);
    }
    pair->flags |= Pair::kRemoved;
}

// A minimum goes before every endpoint whose key is not less than its own.
void ArraySAP::MoveMin(SAPBox& box, int axis, uint32_t key) {
    std::vector<SAPEndPoint>& ends = axes_[axis];
    uint32_t pos = box.minPos[axis];
    uint32_t oldKey = box.minKey[axis];
    // An unchanged key leaves the endpoint in its place among equal keys.
    if (key == oldKey) return;
    box.minKey[axis] = key;
    // Copied out first, since the neighbours shift into its slot one by one. With keys 3, 7, 9 and
    // the 9 moving to 5, the 7 shifts up and the 5 is written in the middle.
    SAPEndPoint moving{key, ends[pos].data};
    if (key < oldKey) {
        // Passing a maximum downwards starts an overlap on this axis.
        while (pos > 0 && ends[pos - 1].key >= key) {
            const SAPEndPoint other = ends[pos - 1];
            SAPBox& owner = boxes_[other.Id()];
            if (other.IsMax()) {
                owner.maxPos[axis] = pos;
                // A relocating owner is left out because its keys no longer match the endpoint
                // being passed; BatchCreate settles its pairs.
                if (&owner != &box && CanPair(box, owner) && OverlapOthers(box, owner, axis) &&
                    box.maxKey[axis] >= owner.minKey[axis] && !relocating_.Test(owner.id)) {
                    AddPairChange(box, owner);
                }
            } else {
                owner.minPos[axis] = pos;
            }
            ends[pos] = other;
            --pos;
        }
    } else {
        // Passing a maximum upwards ends an overlap on this axis.
        const uint32_t last = static_cast<uint32_t>(ends.size() - 1);
        while (pos < last && ends[pos + 1].key < key) {
            const SAPEndPoint other = ends[pos + 1];
            SAPBox& owner = boxes_[other.Id()];
            if (other.IsMax()) {
                // This can be the box's own maximum when the box moves up by more than its width.
                // Its position must be updated then too, as MoveMax starts from it.
                owner.maxPos[axis] = pos;
                if (&owner != &box && CanPair(box, owner) && OverlapOthers(box, owner, axis) &&
                    !relocating_.Test(owner.id)) {
                    RemovePairChange(box, owner);
                }
            } else {
                owner.minPos[axis] = pos;
            }
            ends[pos] = other;
            ++pos;
        }
    }
    ends[pos] = moving;
    box.minPos[axis] = pos;
}

// A maximum goes after every endpoint whose key is not greater than its own.
void ArraySAP::MoveMax(SAPBox& box, int axis, uint32_t key) {
    std::vector<SAPEndPoint>& ends = axes_[axis];
    // Read after MoveMin has run on this axis, which may have shifted this endpoint.
    uint32_t pos = box.maxPos[axis];
    uint32_t oldKey = box.maxKey[axis];
    if (key == oldKey) return;
    box.maxKey[axis] = key;
    SAPEndPoint moving{key, ends[pos].data};
    if (key > oldKey) {
        // Passing a minimum upwards starts an overlap on this axis.
        const uint32_t last = static_cast<uint32_t>(ends.size() - 1);
        while (pos < last && ends[pos + 1].key <= key) {
            const SAPEndPoint other = ends[pos + 1];
            SAPBox& owner = boxes_[other.Id()];
            if (other.IsMax()) {
                owner.maxPos[axis] = pos;
            } else {
                owner.minPos[axis] = pos;
                // Reaching the other box's minimum is not enough, because this box may have moved
                // past it entirely. Going from [1, 5] to [20, 30] passes the minimum of [10, 12],
                // but 12 is below the new minimum 20, so no pair starts.
                if (&owner != &box && CanPair(box, owner) && OverlapOthers(box, owner, axis) &&
                    owner.maxKey[axis] >= box.minKey[axis] && !relocating_.Test(owner.id)) {
                    AddPairChange(box, owner);
                }
            }
            ends[pos] = other;
            ++pos;
        }
    } else {
        // Passing a minimum downwards ends an overlap on this axis.
        while (pos > 0 && ends[pos - 1].key > key) {
            const SAPEndPoint other = ends[pos - 1];
            SAPBox& owner = boxes_[other.Id()];
            if (other.IsMax()) {
                owner.maxPos[axis] = pos;
            } else {
                owner.minPos[axis] = pos;
                if (&owner != &box && CanPair(box, owner) && OverlapOthers(box, owner, axis) &&
                    !relocating_.Test(owner.id)) {
                    RemovePairChange(box, owner);
                }
            }
            ends[pos] = other;
            --pos;
        }
    }
    ends[pos] = moving;
    box.maxPos[axis] = pos;
}

// Entries before start must already have correct positions, so callers pass the first index that
// changed.
void ArraySAP::Renumber(int axis, uint32_t start) {
    const std::vector<SAPEndPoint>& ends = axes_[axis];
    for (uint32_t pos = start; pos < ends.size(); ++pos) {
        SAPBox& owner = boxes_[ends[pos].Id()];
        if (ends[pos].IsMax()) owner.maxPos[axis] = pos; else owner.minPos[axis] = pos;
    }
}

// The order matters: the listener hears of the ended pairs while their records exist, then the
// records and endpoints go, and the ids are released last.
void ArraySAP::BatchRemove() {
    FindAssociatePairs(removing_, scratchKeys_);
    for (uint32_t key : scratchKeys_) {
        const Pair* pair = FindByKey(key);
        // A pair that is still new was never announced by OnPairCreate, so its end stays silent as
        // well.
        if (listener_ != nullptr && !(pair->flags & Pair::kNew)) {
            listener_->OnPairDelete(pair->object0, pair->object1, pair->userData);
        }
    }
    // Their keys may stay in the change set: reporting skips keys that are gone.
    for (uint32_t key : scratchKeys_) RemoveByKey(key);

    for (int axis = 0; axis < 3; ++axis) {
        std::vector<SAPEndPoint>& ends = axes_[axis];
        uint32_t write = 0;
        uint32_t first = static_cast<uint32_t>(ends.size());
        // Closes the gaps in place and keeps the order. If entries 2 and 4 of five are dropped,
        // three remain and renumbering starts at 2.
        for (uint32_t read = 0; read < ends.size(); ++read) {
            if (removing_.Test(ends[read].Id())) {
                if (first > read) first = read;
                continue;
            }
            ends[write++] = ends[read];
        }
        ends.resize(write);
        Renumber(axis, std::min(first, write));
    }
    // A box removed while relocating must leave this list too, or BatchCreate would insert
    // endpoints for a released id.
    if (!relocations_.empty()) {
        auto gone = [this](uint32_t id) { return removing_.Test(id); };
        for (uint32_t id : relocations_) {
            if (gone(id)) relocating_.Set(id, false);
        }
        relocations_.erase(std::remove_if(relocations_.begin(), relocations_.end(), gone), relocations_.end());
    }
    // The removing marks are read by the loops above, so they are cleared only here, when no
    // endpoint or pair refers to the id any more.
    for (uint32_t id : removals_) {
        removing_.Set(id, false);
        inserted_.Set(id, false);
        freeIds_.push_back(id);
    }
    removals_.clear();
}

void ArraySAP::InsertEndpoints(int axis, std::vector<SAPEndPoint>& added) {
    std::sort(added.begin(), added.end(), EndpointLess);
    std::vector<SAPEndPoint>& ends = axes_[axis];
    size_t renumberFrom = ends.size();
    // The old endpoints of relocating boxes are taken out first, since added already holds their
    // new ones.
    if (!relocations_.empty()) {
        size_t write = 0;
        for (size_t read = 0; read < ends.size(); ++read) {
            if (relocating_.Test(ends[read].Id())) {
                renumberFrom = std::min(renumberFrom, read);
                continue;
            }
            ends[write++] = ends[read];
        }
        ends.resize(write);
    }
    // Merge from the back: an old endpoint stays after a new one when its key
    // is greater, or equal and the new one is a minimum.
    int64_t read = static_cast<int64_t>(ends.size()) - 1;
    int64_t take = static_cast<int64_t>(added.size()) - 1;
    ends.resize(ends.size() + added.size());
    int64_t write = static_cast<int64_t>(ends.size()) - 1;
    // Old entries 2, 5, 8 merged with a new minimum 5 and a new maximum 6 become 2, 5, 5, 6, 8,
    // with the new 5 ahead of the old one. The loop ends when the new entries are placed, because
    // the remaining old ones already stand where they belong.
    while (take >= 0) {
        const SAPEndPoint& fresh = added[take];
        if (read >= 0 && (ends[read].key > fresh.key || (ends[read].key == fresh.key && !fresh.IsMax()))) {
            ends[write--] = ends[read--];
        } else {
            ends[write--] = fresh;
            --take;
        }
    }
    // Both the lowest entry written by the merge and the first one taken out can shift positions,
    // so the smaller index counts.
    Renumber(axis, static_cast<uint32_t>(std::min<int64_t>(write + 1, static_cast<int64_t>(renumberFrom))));
}

// Inserts the waiting boxes and re-inserts the relocating ones. Every pair of
// a relocating box is first marked ended; the pruning pass then revives the
// ones that still overlap, so only real changes are reported.
void ArraySAP::BatchCreate() {
    if (!relocations_.empty()) {
        // RemovePairChange only sets flags and queues keys, so the pair list does not change under
        // this loop.
        for (const Pair& pair : AllPairs()) {
            if (relocating_.Test(pair.id0) || relocating_.Test(pair.id1)) {
                RemovePairChange(boxes_[pair.id0], boxes_[pair.id1]);
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        scratchEnds_.clear();
        for (const CreateData& create : creates_) {
            SAPBox& box = boxes_[create.id];
            InnerAABB keys = EncodeAxis(create.aabb.min[axis], create.aabb.max[axis]);
            // Waiting boxes get their keys here; relocating ones received theirs in ApplyUpdate.
            box.minKey[axis] = keys.min;
            box.maxKey[axis] = keys.max;
            scratchEnds_.push_back(SAPEndPoint{keys.min, create.id});
            scratchEnds_.push_back(SAPEndPoint{keys.max, create.id | SAPEndPoint::kMaxFlag});
        }
        for (uint32_t id : relocations_) {
            const SAPBox& box = boxes_[id];
            scratchEnds_.push_back(SAPEndPoint{box.minKey[axis], id});
            scratchEnds_.push_back(SAPEndPoint{box.maxKey[axis], id | SAPEndPoint::kMaxFlag});
        }
        InsertEndpoints(axis, scratchEnds_);
    }

    // Walking axis 0 fills both lists in order of minimum key, which Prune depends on. Old boxes
    // are not tested against each other, as the walks keep those pairs up to date.
    newBoxes_.clear();
    oldBoxes_.clear();
    for (const SAPEndPoint& end : axes_[0]) {
        if (end.IsMax()) continue;
        const SAPBox& box = boxes_[end.Id()];
        BPMinPosInfo info{end.key, box.id, box.maxKey[0], {box.minKey[1], box.maxKey[1]},
                          {box.minKey[2], box.maxKey[2]}, box.group, box.mask};
        (waiting_.Test(info.id) || relocating_.Test(info.id) ? newBoxes_ : oldBoxes_).push_back(info);
    }
    Prune(newBoxes_, newBoxes_);
    if (!oldBoxes_.empty()) {
        // Both directions are needed: with a new box [4, 6] and an old box [1, 9], the first call
        // misses the pair because 1 lies before 4, and the second finds it.
        Prune(newBoxes_, oldBoxes_);
        Prune(oldBoxes_, newBoxes_);
    }

    // Cleared only now, because the split into new and old boxes reads these marks.
    for (const CreateData& create : creates_) {
        waiting_.Set(create.id, false);
        inserted_.Set(create.id, true);
    }
    creates_.clear();
    for (uint32_t id : relocations_) relocating_.Set(id, false);
    relocations_.clear();
}

// For each box A of first, the boxes B of second whose minimum x lies within
// A's x interval; together with the mirrored call this finds every x overlap.
void ArraySAP::Prune(const std::vector<BPMinPosInfo>& first, const std::vector<BPMinPosInfo>& second) {
    // Only moves forward, as later boxes in first never have a smaller minimum.
    size_t start = 0;
    for (const BPMinPosInfo& a : first) {
        while (start < second.size() && second[start].minKey < a.minKey) ++start;
        for (size_t j = start; j < second.size() && second[j].minKey <= a.maxKey; ++j) {
            const BPMinPosInfo& b = second[j];
            // When a list is pruned against itself, a box meets itself here. Two boxes with equal
            // minimums are found twice, which AddPairChange tolerates.
            if (b.id == a.id || !GroupsMatch(a.group, a.mask, b.group, b.mask)) continue;
            if (a.y.max < b.y.min || b.y.max < a.y.min || a.z.max < b.z.min || b.z.max < a.z.min) continue;
            AddPairChange(boxes_[a.id], boxes_[b.id]);
        }
    }
}

void ArraySAP::DumpPairs() {
    // A listener that calls back into DumpPairs is ignored; its other changes are picked up later.
    if (reportDepth_ > 0) return;
    ++reportDepth_;
    // Removals run first, so that BatchCreate meets no box that is about to go.
    if (!removals_.empty()) BatchRemove();
    if (!creates_.empty() || !relocations_.empty()) BatchCreate();

    // Sorting makes the report order depend on the pair keys and not on the order in which boxes
    // moved.
    std::sort(changes_.begin(), changes_.end());
    for (uint32_t key : changes_) {
        Pair* pair = FindByKey(key);
        // Gone with a removed box, or a key that was queued twice.
        if (pair == nullptr || !(pair->flags & Pair::kDirty)) continue;
        // A pair that began and ended since the last report is still marked new, so it is erased
        // without a call.
        if (pair->flags & Pair::kRemoved) {
            if (listener_ != nullptr && !(pair->flags & Pair::kNew)) {
                listener_->OnPairDelete(pair->object0, pair->object1, pair->userData);
            }
            RemoveByKey(key);
            continue;
        }
        pair->flags &= ~Pair::kDirty;
        // The value returned by OnPairCreate is stored with the pair and handed back to
        // OnPairDelete. A pair that ended and was revived is not new and is left as it was.
        if (pair->flags & Pair::kNew) {
            pair->flags &= ~Pair::kNew;
            // Listener calls are deferred, so the pair cannot move meanwhile.
            pair->userData = listener_ != nullptr ? listener_->OnPairCreate(pair->object0, pair->object1) : nullptr;
        }
    }
    // Must come before the replay, whose moves may queue changes for the next report.
    changes_.clear();
    if (--reportDepth_ == 0) ApplyDeferred();
}

uint32_t ArraySAP::QueryObjectsByAABB(const AABB& aabb, SAPQueryListner* listener, uint16_t mask) {
    InnerAABB keys[3];
    for (int axis = 0; axis < 3; ++axis) keys[axis] = EncodeAxis(aabb.min[axis], aabb.max[axis]);
    // Lets OnQueryObject add, update or remove boxes without disturbing the arrays being walked
    // here.
    ++reportDepth_;
    uint32_t count = 0;
    auto visit = [&](const SAPBox& box) {
        // Only the box's group is matched against the query mask. Boxes awaiting removal still
        // have endpoints and are left out.
        if ((box.group & mask) == 0 || removing_.Test(box.id)) return;
        // The x test matters for relocating boxes, which do not come from the sorted walk.
        if (box.maxKey[0] < keys[0].min || box.minKey[0] > keys[0].max) return;
        if (box.maxKey[1] < keys[1].min || box.minKey[1] > keys[1].max) return;
        if (box.maxKey[2] < keys[2].min || box.minKey[2] > keys[2].max) return;
        ++count;
        if (listener != nullptr) listener->OnQueryObject(box.userData, aabb.min[0], aabb.min[1]);
    };
    const std::vector<SAPEndPoint>& ends = axes_[0];
    // Splits the boxes by their minimum x, so that each one is met by only one of the two loops.
    auto start = std::lower_bound(ends.begin(), ends.end(), keys[0].min,
                                  [](const SAPEndPoint& end, uint32_t key) { return end.key < key; });
    const size_t startPos = static_cast<size_t>(start - ends.begin());
    // A relocating box's endpoints still stand at its old place: it is
    // tested at its new one below instead.
    for (size_t pos = startPos; pos < ends.size() && ends[pos].key <= keys[0].max; ++pos) {
        if (!ends[pos].IsMax() && !relocating_.Test(ends[pos].Id())) visit(boxes_[ends[pos].Id()]);
    }
    // Boxes that begin before the query but reach into it.
    for (size_t pos = startPos; pos-- > 0;) {
        if (ends[pos].IsMax() || relocating_.Test(ends[pos].Id())) continue;
        const SAPBox& box = boxes_[ends[pos].Id()];
        // For a query over [5, 10], a box [2, 8] is found here. This loop runs back to the start
        // of the axis, so its cost grows with the endpoints before the query.
        if (box.maxKey[0] >= keys[0].min) visit(box);
    }
    for (uint32_t id : relocations_) visit(boxes_[id]);
    if (--reportDepth_ == 0) ApplyDeferred();
    return count;
}

void ArraySAP::QueryObjectAssociatePairs(uint32_t id, std::vector<Pair>& pairs) const {
    pairs.clear();
    for (const Pair& pair : AllPairs()) {
        // Pairs marked as ended are left out even before OnPairDelete is sent, while new ones are
        // included before OnPairCreate.
        if ((pair.id0 == id || pair.id1 == id) && !(pair.flags & Pair::kRemoved)) pairs.push_back(pair);
    }
    // Gives a result order that does not depend on how the pairs are stored.
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return GetKey(a.id0, a.id1) < GetKey(b.id0, b.id1); });
}

}  // namespace SweepAndPrune

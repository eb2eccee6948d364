// A long seeded run of the broad phase against a brute-force oracle: after
// every DumpPairs the pairs reported and not yet deleted must be exactly the
// overlapping pairs of the inserted boxes, and each dump must report exactly
// the difference from the previous frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "world/ArraySAP.h"

namespace {

using SweepAndPrune::AABB;
using SweepAndPrune::ArraySAP;
using SweepAndPrune::kInvalidId;

using PairKey = std::pair<uintptr_t, uintptr_t>;  // box serials, smaller first

PairKey MakeKey(uintptr_t a, uintptr_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

struct Box {
    uint32_t id;
    AABB aabb;
    uint16_t group;
    uint16_t mask;
    bool inserted;  // false while waiting for the next dump
    bool alive;
};

// Bounds as the broad phase sees them: a thin axis is 0.001 thick.
AABB Widened(const AABB& in) {
    AABB out = in;
    for (int axis = 0; axis < 3; ++axis) {
        if (out.max[axis] - out.min[axis] <= 0.000001f) out.max[axis] = out.min[axis] + 0.001f;
    }
    return out;
}

bool Touches(const AABB& a, const AABB& b, int axis) {
    return a.max[axis] >= b.min[axis] && b.max[axis] >= a.min[axis];
}

// Checks the listener's view while the run goes on.
class Recorder : public ArraySAP::SAPCommonListner {
public:
    explicit Recorder(const std::vector<Box>& boxes) : boxes_(boxes) {}

    void* OnPairCreate(const void* object0, const void* object1) override {
        uintptr_t a = reinterpret_cast<uintptr_t>(object0), b = reinterpret_cast<uintptr_t>(object1);
        CheckIdOrder(a, b);
        PairKey key = MakeKey(a, b);
        if (!reported.emplace(key, reinterpret_cast<void*>(++tokens_)).second) ++faults;
        created.insert(key);
        return reinterpret_cast<void*>(tokens_);
    }

    void OnPairDelete(const void* object0, const void* object1, void* userData) override {
        uintptr_t a = reinterpret_cast<uintptr_t>(object0), b = reinterpret_cast<uintptr_t>(object1);
        CheckIdOrder(a, b);
        PairKey key = MakeKey(a, b);
        auto found = reported.find(key);
        if (found == reported.end() || found->second != userData) {
            ++faults;
        } else {
            reported.erase(found);
        }
        deleted.insert(key);
    }

    std::map<PairKey, void*> reported;  // created and not yet deleted
    std::set<PairKey> created;          // during the current dump
    std::set<PairKey> deleted;
    int faults = 0;

private:
    void CheckIdOrder(uintptr_t a, uintptr_t b) {
        if (a >= boxes_.size() || b >= boxes_.size() || !boxes_[a].alive || !boxes_[b].alive ||
            boxes_[a].id >= boxes_[b].id) {
            ++faults;
        }
    }

    const std::vector<Box>& boxes_;  // by serial
    uintptr_t tokens_ = 0;
};

class Collector : public ArraySAP::SAPQueryListner {
public:
    void OnQueryObject(const void* userData, float x, float y) override {
        found.insert(reinterpret_cast<uintptr_t>(userData));
        xs.push_back(x);
        ys.push_back(y);
    }
    std::set<uintptr_t> found;
    std::vector<float> xs, ys;
};

class SeededRun {
public:
    // About 1,000 pairs among 2,000 boxes. Coordinates lie on a 1/64 lattice
    // and sizes are whole halves, so boxes often touch exactly.
    static constexpr float kWorld[3] = {48.0f, 40.0f, 40.0f};
    static constexpr float kStep = 1.0f / 64;

    explicit SeededRun(uint32_t seed) : random_(seed), recorder_(boxes_) { sap_.SetCommonListner(&recorder_); }

    float Lattice(float extent) {
        std::uniform_int_distribution<int> steps(0, static_cast<int>(extent / kStep));
        return steps(random_) * kStep - extent / 2;
    }

    AABB RandomBox() {
        std::uniform_int_distribution<int> size(0, 8);  // half units, 0 = flat
        AABB box;
        for (int axis = 0; axis < 3; ++axis) {
            box.min[axis] = Lattice(kWorld[axis]);
            box.max[axis] = box.min[axis] + size(random_) * 0.5f;
        }
        return box;
    }

    uintptr_t Add() {
        std::uniform_int_distribution<int> bits(0, 15);
        Box box{0, RandomBox(), static_cast<uint16_t>(bits(random_)), static_cast<uint16_t>(bits(random_)), false,
                true};
        uintptr_t serial = ++serials_;
        box.id = sap_.AddObject(reinterpret_cast<void*>(serial), box.aabb, box.group, box.mask);
        EXPECT_NE(box.id, kInvalidId);
        // No two live boxes share an id.
        EXPECT_TRUE(serialOfId_.emplace(box.id, serial).second) << "id " << box.id << " handed out twice";
        boxes_.resize(serial + 1);
        boxes_[serial] = box;
        live_.push_back(serial);
        return serial;
    }

    void Remove(size_t index) {
        uintptr_t serial = live_[index];
        const Box& box = boxes_[serial];
        sap_.RemoveObject(box.id);
        if (!box.inserted) {
            serialOfId_.erase(box.id);  // a waiting box gives its id back at once
            boxes_[serial].alive = false;
        } else {
            removing_.push_back(serial);
        }
        live_[index] = live_.back();
        live_.pop_back();
    }

    // Most boxes creep by up to two lattice steps per axis; one in 200 jumps
    // up to 8 units, and now and then one changes its size.
    void MoveAll() {
        std::uniform_int_distribution<int> permille(0, 999);
        std::uniform_int_distribution<int> nudge(-2, 2);
        std::uniform_int_distribution<int> leap(-512, 512);
        std::uniform_int_distribution<int> size(0, 8);
        for (uintptr_t serial : live_) {
            Box& box = boxes_[serial];
            int roll = permille(random_);
            if (roll < 5) {
                for (int axis = 0; axis < 3; ++axis) {
                    float step = leap(random_) * kStep;
                    box.aabb.min[axis] += step;
                    box.aabb.max[axis] += step;
                }
            } else if (roll < 15) {
                int axis = roll % 3;
                box.aabb.max[axis] = box.aabb.min[axis] + size(random_) * 0.5f;
            } else if (roll < 850) {
                for (int axis = 0; axis < 3; ++axis) {
                    float step = nudge(random_) * kStep;
                    box.aabb.min[axis] += step;
                    box.aabb.max[axis] += step;
                }
            } else {
                continue;
            }
            sap_.UpdateObject(box.id, box.aabb);
        }
    }

    // One frame: moves, removals (some twice), additions (some cancelled or
    // moved before they are inserted), calls on dead ids, queries, the dump.
    void Frame() {
        std::uniform_int_distribution<int> percent(0, 99);
        // Ids freed by the last dump and not reused yet are dead: calls on them do nothing.
        for (uint32_t id : freedLastDump_) {
            if (serialOfId_.count(id) == 0) {
                sap_.UpdateObject(id, RandomBox());
                sap_.RemoveObject(id);
            }
        }
        sap_.RemoveObject(60000);  // never handed out
        MoveAll();
        for (int i = 0; i < 20 && !live_.empty(); ++i) {
            std::uniform_int_distribution<size_t> pick(0, live_.size() - 1);
            size_t index = pick(random_);
            uint32_t id = boxes_[live_[index]].id;
            Remove(index);
            if (percent(random_) < 20) sap_.RemoveObject(id);  // a second removal is ignored
        }
        while (live_.size() < 2000) {
            uintptr_t serial = Add();
            int roll = percent(random_);
            if (roll < 10) {
                Box& box = boxes_[serial];
                box.aabb = RandomBox();
                sap_.UpdateObject(box.id, box.aabb);
            } else if (roll < 15) {
                Remove(live_.size() - 1);  // cancelled: its id is reused next
            }
        }
        for (int i = 0; i < 3; ++i) CheckQuery();

        recorder_.created.clear();
        recorder_.deleted.clear();
        sap_.DumpPairs();
        freedLastDump_.clear();
        for (uintptr_t serial : removing_) {
            freedLastDump_.push_back(boxes_[serial].id);
            serialOfId_.erase(boxes_[serial].id);
            boxes_[serial].alive = false;
        }
        removing_.clear();
        for (uintptr_t serial : live_) boxes_[serial].inserted = true;
    }

    // Every overlapping pair of inserted boxes: boxes are filed in the cells
    // of a coarse 3-D grid they reach, and all pairs within each cell are
    // tested. Two boxes that overlap or touch share a point, so they share
    // the cell of that point.
    std::vector<PairKey> BrutePairs() {
        constexpr float kCell = 4.0f;
        struct Entry {
            AABB aabb;
            const Box* box;
            uintptr_t serial;
        };
        std::vector<Entry> entries;
        for (uintptr_t serial : live_) entries.push_back({Widened(boxes_[serial].aabb), &boxes_[serial], serial});
        // Cells past the edge are clamped onto it, which keeps every shared point's cell shared.
        constexpr int kCells = 16;
        auto cellOf = [&](float value) {
            return std::clamp(static_cast<int>(std::floor(value / kCell)) + kCells / 2, 0, kCells - 1);
        };
        cells_.resize(kCells * kCells * kCells);
        for (std::vector<int>& cell : cells_) cell.clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            const AABB& a = entries[i].aabb;
            for (int x = cellOf(a.min[0]); x <= cellOf(a.max[0]); ++x) {
                for (int y = cellOf(a.min[1]); y <= cellOf(a.max[1]); ++y) {
                    for (int z = cellOf(a.min[2]); z <= cellOf(a.max[2]); ++z) {
                        cells_[(x * kCells + y) * kCells + z].push_back(static_cast<int>(i));
                    }
                }
            }
        }
        std::vector<PairKey> pairs;
        for (const std::vector<int>& members : cells_) {
            for (size_t i = 0; i < members.size(); ++i) {
                for (size_t j = i + 1; j < members.size(); ++j) {
                    const Entry& a = entries[members[i]];
                    const Entry& b = entries[members[j]];
                    if ((a.box->group & b.box->mask) == 0 || (a.box->mask & b.box->group) == 0) continue;
                    if (!Touches(a.aabb, b.aabb, 0) || !Touches(a.aabb, b.aabb, 1) || !Touches(a.aabb, b.aabb, 2)) {
                        continue;
                    }
                    pairs.push_back(MakeKey(a.serial, b.serial));
                }
            }
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        for (const PairKey& key : pairs) {
            const AABB a = Widened(boxes_[key.first].aabb), b = Widened(boxes_[key.second].aabb);
            for (int axis = 0; axis < 3; ++axis) {
                if (a.max[axis] == b.min[axis] || b.max[axis] == a.min[axis]) {
                    ++touchingPairs;
                    break;
                }
            }
        }
        return pairs;
    }

    // A query finds the inserted boxes whose group meets the mask, with
    // inclusive keys, and reports the query's own minimum corner.
    void CheckQuery() {
        std::uniform_int_distribution<int> bits(0, 15);
        AABB query = RandomBox();
        if (bits(random_) < 4) {  // now and then a wide one
            query.min[0] -= 20.0f;
            query.max[0] += 20.0f;
        }
        uint16_t mask = static_cast<uint16_t>(bits(random_));
        AABB wide = Widened(query);
        std::set<uintptr_t> expected;
        for (uintptr_t serial : live_) {
            const Box& box = boxes_[serial];
            if (!box.inserted || (box.group & mask) == 0) continue;
            AABB aabb = Widened(box.aabb);
            if (Touches(aabb, wide, 0) && Touches(aabb, wide, 1) && Touches(aabb, wide, 2)) expected.insert(serial);
        }
        Collector collector;
        uint32_t count = sap_.QueryObjectsByAABB(query, &collector, mask);
        ++queries;
        EXPECT_EQ(collector.found, expected);
        EXPECT_EQ(count, expected.size());
        EXPECT_EQ(collector.xs.size(), expected.size());
        for (float x : collector.xs) EXPECT_EQ(x, query.min[0]);
        for (float y : collector.ys) EXPECT_EQ(y, query.min[1]);
        for (uintptr_t serial : expected) {
            if (Widened(boxes_[serial].aabb).min[0] < wide.min[0]) ++foundFromBefore;
        }
    }

    // The pairs of one box, as the broad phase lists them, by serial.
    std::set<PairKey> AssociatedPairs(uintptr_t serial) {
        std::vector<SweepAndPrune::Pair> pairs;
        sap_.QueryObjectAssociatePairs(boxes_[serial].id, pairs);
        std::set<PairKey> keys;
        for (const SweepAndPrune::Pair& pair : pairs) {
            keys.insert(MakeKey(reinterpret_cast<uintptr_t>(pair.object0), reinterpret_cast<uintptr_t>(pair.object1)));
        }
        return keys;
    }

    std::mt19937 random_;
    std::vector<std::vector<int>> cells_;
    ArraySAP sap_;
    std::vector<Box> boxes_;  // by serial; serials are never reused
    std::unordered_map<uint32_t, uintptr_t> serialOfId_;
    std::vector<uintptr_t> live_;
    std::vector<uintptr_t> removing_;
    std::vector<uint32_t> freedLastDump_;
    Recorder recorder_;
    uintptr_t serials_ = 0;
    size_t touchingPairs = 0;
    size_t foundFromBefore = 0;
    size_t queries = 0;
};

std::vector<PairKey> Minus(const std::vector<PairKey>& a, const std::vector<PairKey>& b) {
    std::vector<PairKey> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::vector<PairKey> Sorted(const std::set<PairKey>& keys) { return {keys.begin(), keys.end()}; }

TEST(SweepAndPruneSeeded, PairsMatchBruteForceEveryFrame) {
    SeededRun run(20241223);
    std::vector<PairKey> previous;
    size_t totalPairs = 0, totalCreates = 0, totalDeletes = 0;
    for (int frame = 0; frame < 500; ++frame) {
        run.Frame();
        std::vector<PairKey> now = run.BrutePairs();
        ASSERT_EQ(run.recorder_.faults, 0) << "frame " << frame;
        ASSERT_EQ(Sorted(run.recorder_.created), Minus(now, previous)) << "frame " << frame;
        ASSERT_EQ(Sorted(run.recorder_.deleted), Minus(previous, now)) << "frame " << frame;
        std::vector<PairKey> reported;
        for (const auto& entry : run.recorder_.reported) reported.push_back(entry.first);
        ASSERT_EQ(reported, now) << "frame " << frame;

        uintptr_t probe = run.live_[static_cast<size_t>(frame) % run.live_.size()];
        std::set<PairKey> mine;
        for (const PairKey& key : now) {
            if (key.first == probe || key.second == probe) mine.insert(key);
        }
        ASSERT_EQ(run.AssociatedPairs(probe), mine) << "frame " << frame;

        totalPairs += now.size();
        totalCreates += run.recorder_.created.size();
        totalDeletes += run.recorder_.deleted.size();
        previous = std::move(now);
    }
    // The workload must exercise what it claims to.
    EXPECT_GT(totalPairs / 500, 500u);
    EXPECT_GT(totalCreates, 10000u);
    EXPECT_GT(totalDeletes, 10000u);
    EXPECT_GT(run.touchingPairs, 5000u);
    EXPECT_GT(run.foundFromBefore, 100u);
}

}  // namespace

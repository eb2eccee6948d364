// The area-of-interest broad phase per frame of moves and reports, against
// Bullet's 32-bit axis sweep (with an overlapping-pair callback that nets its
// adds and removes into the same per-frame enter and leave lists, its work
// counted in Bullet's time), against Bullet's dynamic-tree broad phase (its
// pairs, found on margin-fattened volumes, narrowed to the exact overlaps and
// turned into the same lists, again in Bullet's time) and against a
// brute-force scan. Same boxes, same two-way group/mask filter, in 3-D and
// with flat z, 1,000 and 10,000 boxes. Insertion is timed on its own.
//
// Workloads: edges 1-4, about 3 overlaps per box after the filter, every box
// moving at most 1 % of its size per frame; "jumps" has 5 % of the boxes
// jumping anywhere each frame (the axis sweep's worst case), "coherent" 1 %.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include "world/ArraySAP.h"

namespace {

using SweepAndPrune::AABB;
using SweepAndPrune::ArraySAP;

constexpr int kFrames = 64;  // replayed forwards then backwards

struct Workload {
    int count = 0;
    bool flatZ = false;
    float jumpRate = 0;
    float world = 0;
    std::vector<uint16_t> group, mask;
    std::vector<std::vector<AABB>> frames;  // frames[f][box]
};

// The world's side for about 6 geometric overlaps per box, which the random
// 4-bit groups and masks halve to about 3.
float WorldSide(int count, bool flatZ) {
    // Edges average 2.5, so two of them sum to 5. Two boxes overlap on one axis with a chance of
    // about reach / side; solving count * (reach / side)^axes = perBox for the side gives about
    // 27.5 for 1,000 boxes in 3-D and 64.5 with flat z.
    const double reach = 5.0;  // mean of (size A + size B)
    const double perBox = 6.0;
    return flatZ ? static_cast<float>(reach * std::sqrt(count / perBox))
                 : static_cast<float>(reach * std::cbrt(count / perBox));
}

constexpr float kJumpRates[] = {0.05f, 0.01f};  // by workload: jumps, coherent

const Workload& GetWorkload(int count, bool flatZ, int kind = 0) {
    static std::map<std::tuple<int, bool, int>, std::unique_ptr<Workload>> cache;
    auto& slot = cache[{count, flatZ, kind}];
    if (slot) return *slot;
    slot = std::make_unique<Workload>();
    Workload& w = *slot;
    w.count = count;
    w.flatZ = flatZ;
    w.jumpRate = kJumpRates[kind];
    w.world = WorldSide(count, flatZ);
    std::mt19937 random(1234u + count + flatZ + 7u * kind);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> bits(1, 15);
    std::vector<float> size(count * 3);
    std::vector<float> pos(count * 3);
    auto place = [&](int box) {
        for (int axis = 0; axis < 3; ++axis) pos[box * 3 + axis] = unit(random) * (w.world - size[box * 3 + axis]);
    };
    for (int box = 0; box < count; ++box) {
        for (int axis = 0; axis < 3; ++axis) size[box * 3 + axis] = 1.0f + 3.0f * unit(random);
        place(box);
        w.group.push_back(static_cast<uint16_t>(bits(random)));
        w.mask.push_back(static_cast<uint16_t>(bits(random)));
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        std::vector<AABB> boxes(count);
        for (int box = 0; box < count; ++box) {
            if (frame > 0) {
                if (unit(random) < w.jumpRate) {
                    place(box);
                } else {
                    for (int axis = 0; axis < 3; ++axis) {
                        float& p = pos[box * 3 + axis];
                        float s = size[box * 3 + axis];
                        p = std::clamp(p + (unit(random) * 2 - 1) * 0.01f * s, 0.0f, w.world - s);
                    }
                }
            }
            for (int axis = 0; axis < 3; ++axis) {
                boxes[box].min[axis] = pos[box * 3 + axis];
                boxes[box].max[axis] = pos[box * 3 + axis] + size[box * 3 + axis];
            }
            if (flatZ) {
                boxes[box].min[2] = 0;
                boxes[box].max[2] = 0;
            }
        }
        w.frames.push_back(std::move(boxes));
    }
    return w;
}

// Forwards then backwards, so consecutive frames always differ by one step.
int FrameAt(int64_t step) {
    // A cycle has 126 steps: step 63 shows frame 63, step 64 shows frame 62 and step 126 is back
    // at frame 0. Wrapping straight from 63 to 0 would instead move nearly every box at once.
    int64_t phase = step % (2 * (kFrames - 1));
    return static_cast<int>(phase < kFrames ? phase : 2 * (kFrames - 1) - phase);
}

// Both directions must share a bit. Group 1 with mask 2 against group 2 with mask 4 fails: the
// second group is in the first mask, but not the reverse.
bool PassesFilter(uint16_t g0, uint16_t m0, uint16_t g1, uint16_t m1) { return (g0 & m1) && (m0 & g1); }

// ---- this system's broad phase ----

class Lists : public ArraySAP::SAPCommonListner {
public:
    // Only collects the event; the owner clears the lists at the start of each frame. The null
    // return means that no per-pair data is attached.
    void* OnPairCreate(const void* a, const void* b) override {
        enter.push_back({a, b});
        return nullptr;
    }
    void OnPairDelete(const void* a, const void* b, void*) override { leave.push_back({a, b}); }
    std::vector<std::pair<const void*, const void*>> enter, leave;
};

struct Ours {
    ArraySAP sap;
    Lists lists;
    std::vector<uint32_t> ids;
    size_t live = 0;

    void Insert(const Workload& w) {
        sap.SetCommonListner(&lists);
        for (int box = 0; box < w.count; ++box) {
            // The box index serves as an opaque tag and is never dereferenced here; adding 1 keeps
            // box 0 from becoming a null pointer. The returned ids are stored in box order, which
            // Frame relies on.
            ids.push_back(sap.AddObject(reinterpret_cast<void*>(static_cast<uintptr_t>(box) + 1), w.frames[0][box],
                                        w.group[box], w.mask[box]));
        }
        // The enter list is counted only after DumpPairs, so whatever that call reports is
        // included. Insert neither clears the lists nor subtracts leaves, so it is meant to run
        // once on a fresh object.
        sap.DumpPairs();
        live += lists.enter.size();
    }
    void Frame(const std::vector<AABB>& boxes) {
        // Cleared before the updates, since events left from the last frame would be added to live
        // a second time.
        lists.enter.clear();
        lists.leave.clear();
        for (size_t box = 0; box < boxes.size(); ++box) sap.UpdateObject(ids[box], boxes[box]);
        sap.DumpPairs();
        live += lists.enter.size();
        live -= lists.leave.size();
    }
};

// ---- Bullet ----

// Nets Bullet's adds and removes of one frame into enter and leave lists:
// events are kept by pair key, and a pair whose events cancel is not listed.
class NettingCallback : public btOverlappingPairCallback {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
        Record(a, b, true);
        return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
        Record(a, b, false);
        return nullptr;
    }
    // No proxy is destroyed individually in these runs, so there is nothing to record.
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

    void Net() {
        enter.clear();
        leave.clear();
        // The sort must be stable: the first event of a group has to be the first that happened,
        // because it decides the direction of the net change.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& x, const Event& y) { return x.key < y.key; });
        // Each turn handles the run of events i to j with one key. Add, remove, add is an odd run
        // that began with an add, so the pair enters; remove, add is even and cancels, so the pair
        // is in neither list.
        for (size_t i = 0; i < events_.size();) {
            size_t j = i;
            while (j < events_.size() && events_[j].key == events_[i].key) ++j;
            // Each event flips the overlap, so an odd count is a change.
            if ((j - i) % 2 == 1) (events_[i].added ? enter : leave).push_back(events_[i].key);
            i = j;
        }
        events_.clear();
    }

    std::vector<uint64_t> enter, leave;

private:
    struct Event {
        uint64_t key;
        bool added;
    };
    // Applies the filter before storing, so the lists cover the same pairs as the other engines. A
    // pair's bits do not change, so its adds and removes are either all kept or all dropped, which
    // keeps the odd-even count in Net valid.
    void Record(btBroadphaseProxy* a, btBroadphaseProxy* b, bool added) {
        if (!PassesFilter(static_cast<uint16_t>(a->m_collisionFilterGroup), static_cast<uint16_t>(a->m_collisionFilterMask),
                          static_cast<uint16_t>(b->m_collisionFilterGroup), static_cast<uint16_t>(b->m_collisionFilterMask))) {
            return;
        }
        uint64_t ia = static_cast<uint64_t>(a->m_uniqueId), ib = static_cast<uint64_t>(b->m_uniqueId);
        // The smaller id goes into the upper half, so the order of the two proxies does not
        // matter: (5, 3) and (3, 5) both become 3 << 32 | 5.
        events_.push_back({ia < ib ? (ia << 32) | ib : (ib << 32) | ia, added});
    }
    std::vector<Event> events_;
};

struct BulletSweep {
    // Declared before sweep, which holds a pointer to it, so it is destroyed after it.
    btNullPairCache pairs;  // the callback keeps what is needed
    std::unique_ptr<bt32BitAxisSweep3> sweep;
    NettingCallback callback;
    std::vector<btBroadphaseProxy*> proxies;
    size_t live = 0;

    void Insert(const Workload& w) {
        // Boxes may touch 0 or the world's side; the margin keeps them strictly inside the bounds
        // that Bullet quantizes against.
        float margin = 1.0f;
        // The last argument turns off Bullet's ray-cast accelerator, a second tree that would
        // otherwise be updated with every box and add to the measured time.
        sweep = std::make_unique<bt32BitAxisSweep3>(btVector3(-margin, -margin, -margin),
                                                     btVector3(w.world + margin, w.world + margin, w.world + margin),
                                                     static_cast<unsigned>(w.count + 1), &pairs, true);
        // Must come before the first createProxy, which already reports overlaps with the boxes
        // inserted so far; those pairs would be missing from live otherwise.
        sweep->setOverlappingPairUserCallback(&callback);
        for (int box = 0; box < w.count; ++box) {
            const AABB& b = w.frames[0][box];
            proxies.push_back(sweep->createProxy(btVector3(b.min[0], b.min[1], b.min[2]),
                                                 btVector3(b.max[0], b.max[1], b.max[2]), 0, nullptr,
                                                 w.group[box], w.mask[box], nullptr));
        }
        callback.Net();
        live += callback.enter.size();
    }
    void Frame(const std::vector<AABB>& boxes) {
        for (size_t box = 0; box < boxes.size(); ++box) {
            const AABB& b = boxes[box];
            sweep->setAabb(proxies[box], btVector3(b.min[0], b.min[1], b.min[2]),
                           btVector3(b.max[0], b.max[1], b.max[2]), nullptr);
        }
        callback.Net();
        live += callback.enter.size();
        live -= callback.leave.size();
    }
};

// The dynamic tree finds pairs on volumes fattened by a margin and drops
// stale ones lazily; a user wanting the exact overlaps narrows its pairs each
// frame. The flag of each cached pair says whether it overlapped exactly at
// the last report, so enters and leaves come out without sorting.
class ExactPairs : public btOverlappingPairCallback {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*) override { return nullptr; }
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
        if (overlapping_.erase(Key(a, b)) != 0) leave.push_back(Key(a, b));
        return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

    static bool Exact(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
        for (int axis = 0; axis < 3; ++axis) {
            if (a->m_aabbMax[axis] < b->m_aabbMin[axis] || b->m_aabbMax[axis] < a->m_aabbMin[axis]) return false;
        }
        return true;
    }
    static uint64_t Key(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
        uint64_t ia = static_cast<uint64_t>(a->m_uniqueId), ib = static_cast<uint64_t>(b->m_uniqueId);
        return ia < ib ? (ia << 32) | ib : (ib << 32) | ia;
    }
    void Narrow(btOverlappingPairCache* cache) {
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            btBroadphasePair& pair = pairs[i];
            const int now = Exact(pair.m_pProxy0, pair.m_pProxy1) ? 1 : 0;
            if (now == pair.m_internalTmpValue) continue;
            pair.m_internalTmpValue = now;
            const uint64_t key = Key(pair.m_pProxy0, pair.m_pProxy1);
            (now ? enter : leave).push_back(key);
            if (now) overlapping_.insert(key);
            else overlapping_.erase(key);
        }
    }

    std::vector<uint64_t> enter, leave;

private:
    // The exactly overlapping pairs, for the removals the tree makes on its own.
    std::unordered_set<uint64_t> overlapping_;
};

struct BulletTree {
    std::unique_ptr<btHashedOverlappingPairCache> pairs;
    std::unique_ptr<btDbvtBroadphase> tree;
    ExactPairs exact;
    std::vector<btBroadphaseProxy*> proxies;
    size_t live = 0;

    void Insert(const Workload& w) {
        pairs = std::make_unique<btHashedOverlappingPairCache>();  // filters by group and mask
        static_cast<btOverlappingPairCache*>(pairs.get())->setInternalGhostPairCallback(&exact);
        tree = std::make_unique<btDbvtBroadphase>(pairs.get());
        for (int box = 0; box < w.count; ++box) {
            const AABB& b = w.frames[0][box];
            proxies.push_back(tree->createProxy(btVector3(b.min[0], b.min[1], b.min[2]),
                                                btVector3(b.max[0], b.max[1], b.max[2]), 0, nullptr, w.group[box],
                                                w.mask[box], nullptr));
        }
        Report();
    }
    void Frame(const std::vector<AABB>& boxes) {
        for (size_t box = 0; box < boxes.size(); ++box) {
            const AABB& b = boxes[box];
            tree->setAabb(proxies[box], btVector3(b.min[0], b.min[1], b.min[2]),
                          btVector3(b.max[0], b.max[1], b.max[2]), nullptr);
        }
        Report();
    }
    void Report() {
        exact.enter.clear();
        exact.leave.clear();
        tree->calculateOverlappingPairs(nullptr);
        exact.Narrow(pairs.get());
        live += exact.enter.size();
        live -= exact.leave.size();
    }
};

// ---- brute force ----

struct Brute {
    // Set by Insert and read by Scan for the groups and masks, so Insert has to come first and the
    // workload must outlive this object.
    const Workload* w = nullptr;
    std::vector<uint64_t> previous, current, enter, leave;

    static bool Overlap(const AABB& a, const AABB& b) {
        for (int axis = 0; axis < 3; ++axis) {
            // An axis with no extent is treated as 0.001 thick, so a flat z of 0 to 0 is tested as
            // 0 to 0.001. The comparison below is strict, so touching counts as overlap: 0 to 2
            // meets 2 to 3.
            float amax = a.max[axis] - a.min[axis] <= 0.000001f ? a.min[axis] + 0.001f : a.max[axis];
            float bmax = b.max[axis] - b.min[axis] <= 0.000001f ? b.min[axis] + 0.001f : b.max[axis];
            if (amax < b.min[axis] || bmax < a.min[axis]) return false;
        }
        return true;
    }
    // Tests every pair with i < j, then compares the result with the last frame's. The two loops
    // produce the keys in ascending order, which set_difference requires, so no sort is needed;
    // changing the loop order would break that.
    void Scan(const std::vector<AABB>& boxes) {
        current.clear();
        const int n = static_cast<int>(boxes.size());
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                if (PassesFilter(w->group[i], w->mask[i], w->group[j], w->mask[j]) && Overlap(boxes[i], boxes[j])) {
                    current.push_back((static_cast<uint64_t>(i) << 32) | static_cast<uint64_t>(j));
                }
            }
        }
        enter.clear();
        leave.clear();
        // If the last frame had pairs A and B and this one has B and C, enter receives C and leave
        // receives A.
        std::set_difference(current.begin(), current.end(), previous.begin(), previous.end(), std::back_inserter(enter));
        std::set_difference(previous.begin(), previous.end(), current.begin(), current.end(), std::back_inserter(leave));
        // Makes this frame's pairs the reference for the next scan and for Live, and hands the old
        // buffer back for reuse without copying.
        previous.swap(current);
    }
    void Insert(const Workload& workload) {
        w = &workload;
        // With previous still empty, every pair of frame 0 counts as an enter.
        Scan(workload.frames[0]);
    }
    void Frame(const std::vector<AABB>& boxes) { Scan(boxes); }
    size_t Live() const { return previous.size(); }
};

// Expects an engine already filled with frame 0. The step is incremented before use, so the first
// timed call shows frame 1, one small step from the inserted state.
template <class Engine>
void RunFrames(benchmark::State& state, Engine& engine, const Workload& w) {
    int64_t step = 0;
    for (auto _ : state) {
        engine.Frame(w.frames[FrameAt(++step)]);
    }
    state.SetItemsProcessed(state.iterations() * w.count);
}

const Workload& WorkloadOf(const benchmark::State& state) {
    return GetWorkload(static_cast<int>(state.range(0)), state.range(1) != 0, static_cast<int>(state.range(2)));
}

// Insert, then time frames; the pairs left at the end are reported.
template <class Engine>
void BM_Frame(benchmark::State& state) {
    const Workload& w = WorkloadOf(state);
    Engine engine;
    engine.Insert(w);
    RunFrames(state, engine, w);
    state.counters["pairs"] = static_cast<double>(engine.live);
}

void BM_Frame_ArraySAP(benchmark::State& state) { BM_Frame<Ours>(state); }
void BM_Frame_Bullet(benchmark::State& state) { BM_Frame<BulletSweep>(state); }
void BM_Frame_BulletDbvt(benchmark::State& state) { BM_Frame<BulletTree>(state); }

void BM_Frame_BruteForce(benchmark::State& state) {
    const Workload& w = WorkloadOf(state);
    Brute brute;
    brute.Insert(w);
    RunFrames(state, brute, w);
    state.counters["pairs"] = static_cast<double>(brute.Live());
}

template <class Engine>
void RunInsert(benchmark::State& state) {
    const Workload& w = WorkloadOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        state.ResumeTiming();
        engine->Insert(w);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * w.count);
}

void BM_Insert_ArraySAP(benchmark::State& state) { RunInsert<Ours>(state); }
void BM_Insert_Bullet(benchmark::State& state) { RunInsert<BulletSweep>(state); }
void BM_Insert_BulletDbvt(benchmark::State& state) { RunInsert<BulletTree>(state); }
void BM_Insert_BruteForce(benchmark::State& state) { RunInsert<Brute>(state); }

// workload 0: jumps (5 %), 1: coherent (1 %).
void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1}) {
        for (int flat : {0, 1}) {
            for (int count : {1000, 10000}) b->Args({count, flat, kind});
        }
    }
    b->ArgNames({"boxes", "flatz", "coherent"})->Unit(benchmark::kMicrosecond);
}

void InsertSizes(benchmark::internal::Benchmark* b) {
    for (int flat : {0, 1}) {
        for (int count : {1000, 10000}) b->Args({count, flat, 0});
    }
    b->ArgNames({"boxes", "flatz", "coherent"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Frame_ArraySAP)->Apply(Sizes);
BENCHMARK(BM_Frame_Bullet)->Apply(Sizes);
BENCHMARK(BM_Frame_BulletDbvt)->Apply(Sizes);
BENCHMARK(BM_Frame_BruteForce)->Apply(Sizes);
BENCHMARK(BM_Insert_ArraySAP)->Apply(InsertSizes);
BENCHMARK(BM_Insert_Bullet)->Apply(InsertSizes);
BENCHMARK(BM_Insert_BulletDbvt)->Apply(InsertSizes);
BENCHMARK(BM_Insert_BruteForce)->Apply(InsertSizes);

// The three must agree on the pairs before their times mean anything; Bullet
// rounds bounds outwards to its lattice, so it may see a few more.
// The dynamic tree is narrowed to the same exact test, so it must match exactly.
bool CheckAgreement() {
    bool agree = true;
    for (int kind : {0, 1}) {
        for (bool flat : {false, true}) {
            for (int count : {1000, 10000}) {
                const Workload& w = GetWorkload(count, flat, kind);
                Ours ours;
                BulletSweep bullet;
                BulletTree tree;
                Brute brute;
                ours.Insert(w);
                bullet.Insert(w);
                tree.Insert(w);
                brute.Insert(w);
                for (int step = 1; step <= 8; ++step) {
                    ours.Frame(w.frames[FrameAt(step)]);
                    bullet.Frame(w.frames[FrameAt(step)]);
                    tree.Frame(w.frames[FrameAt(step)]);
                    brute.Frame(w.frames[FrameAt(step)]);
                }
                const bool same = ours.live == brute.Live() && tree.live == brute.Live();
                agree = agree && same;
                std::printf("%5d boxes %s %s: pairs ArraySAP %zu, brute force %zu, dynamic tree %zu, axis sweep %zu "
                            "(%.2f per box)%s\n",
                            count, flat ? "flat z" : "3-D   ", kind ? "coherent" : "jumps   ", ours.live, brute.Live(),
                            tree.live, bullet.live, 2.0 * static_cast<double>(brute.Live()) / count,
                            same ? "" : "  MISMATCH");
            }
        }
    }
    return agree;
}

}  // namespace

int main(int argc, char** argv) {
    if (!CheckAgreement()) std::printf("pair sets differ: the times below do not compare like with like\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

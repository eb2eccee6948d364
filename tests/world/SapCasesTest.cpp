// Hand-made cases of the broad phase: touching boxes along every path, the
// report rules, ids that are not live, calls made from inside reports, the
// query, and the id limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "diag/LogRepeats.h"
#include "diag/LogTestSupport.h"
#include "world/ArraySAP.h"

namespace {

using SweepAndPrune::AABB;
using SweepAndPrune::ArraySAP;
using SweepAndPrune::kInvalidId;

AABB Box(float x0, float x1, float y0 = 0, float y1 = 1, float z0 = 0, float z1 = 1) {
    return AABB{{x0, y0, z0}, {x1, y1, z1}};
}

// The same box, with one axis's bounds replaced.
AABB OnAxis(int axis, float lo, float hi) {
    AABB box = Box(0, 1);
    box.min[axis] = lo;
    box.max[axis] = hi;
    return box;
}

void* Tag(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Writes "+a,b" and "-a,b@token" for each report, a and b the user-data tags;
// each create answers a fresh token that the matching delete must bring back.
class EventLog : public ArraySAP::SAPCommonListner {
public:
    void* OnPairCreate(const void* object0, const void* object1) override {
        events.push_back("+" + Name(object0, object1));
        if (onCreate) onCreate(object0, object1);
        return Tag(++tokens);
    }
    void OnPairDelete(const void* object0, const void* object1, void* userData) override {
        events.push_back("-" + Name(object0, object1) + "@" + std::to_string(reinterpret_cast<uintptr_t>(userData)));
        if (onDelete) onDelete(object0, object1);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    std::vector<std::string> events;
    uintptr_t tokens = 0;
    std::function<void(const void*, const void*)> onCreate;
    std::function<void(const void*, const void*)> onDelete;

private:
    static std::string Name(const void* a, const void* b) {
        return std::to_string(reinterpret_cast<uintptr_t>(a)) + "," + std::to_string(reinterpret_cast<uintptr_t>(b));
    }
};

using Events = std::vector<std::string>;

class SweepAndPruneTest : public ::testing::Test {
protected:
    void SetUp() override { sap.SetCommonListner(&log); }
    uint32_t Add(uintptr_t tag, const AABB& box, uint16_t group = 1, uint16_t mask = 1) {
        return sap.AddObject(Tag(tag), box, group, mask);
    }
    Events Dump() {
        sap.DumpPairs();
        return log.Take();
    }

    ArraySAP sap;
    EventLog log;
};

// Boxes that touch at one coordinate pair, whichever endpoint moved there
// and from which side. Box 1 is [0, 1] on the axis; box 2 starts elsewhere.
struct TouchCase {
    const char* name;
    float startLo, startHi;  // box 2 before the move (its first dump)
    float endLo, endHi;      // box 2 after: touching box 1
};

TEST_F(SweepAndPruneTest, TouchingBoxesPairWhicheverWayTheyMet) {
    const TouchCase cases[] = {
        {"inserted touching", 1, 2, 1, 2},
        {"its minimum moves down onto the maximum", 1.5f, 2, 1, 2},
        {"its minimum moves up onto the maximum (from overlap)", 0.5f, 2, 1, 2},
        {"its maximum moves up onto the minimum", -2, -0.5f, -2, 0},
        {"its maximum moves down onto the minimum (from overlap)", -2, 0.5f, -2, 0},
        {"it jumps into touch from above", 5, 6, 1, 2},
        {"it jumps into touch from below", -6, -5, -1, 0},
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (const TouchCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on axis " + std::to_string(axis));
            ArraySAP local;
            EventLog events;
            local.SetCommonListner(&events);
            local.AddObject(Tag(1), OnAxis(axis, 0, 1), 1, 1);
            uint32_t moving = local.AddObject(Tag(2), OnAxis(axis, c.startLo, c.startHi), 1, 1);
            local.DumpPairs();
            events.Take();
            local.UpdateObject(moving, OnAxis(axis, c.endLo, c.endHi));
            local.DumpPairs();
            std::vector<SweepAndPrune::Pair> pairs;
            local.QueryObjectAssociatePairs(moving, pairs);
            EXPECT_EQ(pairs.size(), 1u);
        }
    }
}

// The other box moves, so the moving endpoint passes an equal key of the
// still one from both sides, and then leaves touch by the smallest step.
TEST_F(SweepAndPruneTest, TouchingEndsOnlyWhenTheBoxesPartAndEqualKeysStayPaired) {
    uint32_t a = Add(1, Box(0, 1));
    uint32_t b = Add(2, Box(3, 4));
    EXPECT_EQ(Dump(), Events{});
    sap.UpdateObject(b, Box(1, 2));  // min down onto a's max
    EXPECT_EQ(Dump(), (Events{"+1,2"}));
    sap.UpdateObject(a, Box(0.5f, 1));  // a's min moves, its max stays on b's min
    EXPECT_EQ(Dump(), Events{});
    sap.UpdateObject(a, Box(1, 1));  // a becomes flat at b's minimum
    EXPECT_EQ(Dump(), Events{});
    sap.UpdateObject(b, Box(1.0001f, 2));  // within a's widened 0.001
    EXPECT_EQ(Dump(), Events{});
    sap.UpdateObject(b, Box(1.01f, 2));
    EXPECT_EQ(Dump(), (Events{"-1,2@1"}));
}

TEST_F(SweepAndPruneTest, FlatBoxIsOneThousandthThick) {
    Add(1, Box(5, 5));  // flat on x: [5, 5.001]
    Add(2, Box(5.0005f, 6));
    Add(3, Box(5.002f, 6));
    Add(4, Box(4, 4.9999f));
    EXPECT_EQ(Dump(), (Events{"+1,2", "+2,3"}));
}

TEST_F(SweepAndPruneTest, GroupsAndMasksMustMeetBothWays) {
    struct Case {
        uint16_t group0, mask0, group1, mask1;
        bool pairs;
    };
    const Case cases[] = {
        {8, 4, 8, 4, false}, {8, 4, 4, 8, true}, {1, 1, 1, 1, true},
        {1, 3, 2, 1, true},  {1, 2, 2, 2, false}, {0, 15, 15, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group0) + "/" + std::to_string(c.mask0) + " with " +
                     std::to_string(c.group1) + "/" + std::to_string(c.mask1));
        ArraySAP local;
        EventLog events;
        local.SetCommonListner(&events);
        local.AddObject(Tag(1), Box(0, 2), c.group0, c.mask0);
        uint32_t moving = local.AddObject(Tag(2), Box(5, 6), c.group1, c.mask1);
        local.DumpPairs();
        local.UpdateObject(moving, Box(1, 3));  // the moving path applies the same test
        local.AddObject(Tag(3), Box(1, 3), c.group1, c.mask1);  // and so does insertion
        local.DumpPairs();
        size_t expected = c.pairs ? 2 : 0;
        size_t creates = 0;
        for (const std::string& event : events.Take()) creates += event.rfind("+1,", 0) == 0;
        EXPECT_EQ(creates, expected);
    }
}

TEST_F(SweepAndPruneTest, PairThatStartsAndEndsWithinOneFrameIsNotReported) {
    uint32_t a = Add(1, Box(0, 1));
    uint32_t b = Add(2, Box(5, 6));
    EXPECT_EQ(Dump(), Events{});
    sap.UpdateObject(b, Box(0.5f, 2));
    sap.UpdateObject(b, Box(5, 6));
    EXPECT_EQ(Dump(), Events{});
    sap.UpdateObject(b, Box(0.5f, 2));
    EXPECT_EQ(Dump(), (Events{"+1,2"}));
    // Out and back in within one frame: still the same reported pair.
    sap.UpdateObject(a, Box(10, 11));
    sap.UpdateObject(a, Box(0, 1));
    EXPECT_EQ(Dump(), Events{});
    sap.UpdateObject(a, Box(10, 11));
    EXPECT_EQ(Dump(), (Events{"-1,2@1"}));
}

TEST_F(SweepAndPruneTest, BoxAddedAndRemovedBeforeTheDumpLeavesNoTraceAndFreesItsId) {
    Add(1, Box(0, 1));
    EXPECT_EQ(Dump(), Events{});
    uint32_t id = Add(2, Box(0, 1));
    sap.RemoveObject(id);
    EXPECT_EQ(Add(3, Box(0, 1)), id);
    EXPECT_EQ(Dump(), (Events{"+1,3"}));
}

TEST_F(SweepAndPruneTest, RemovedBoxDeletesEachReportedPairWithItsUserData) {
    uint32_t a = Add(1, Box(0, 10));
    Add(2, Box(1, 2));
    Add(3, Box(3, 4));
    EXPECT_EQ(Dump(), (Events{"+1,2", "+1,3"}));
    Add(4, Box(5, 6));  // pairs with a only in the dump that removes a
    sap.RemoveObject(a);
    EXPECT_EQ(Dump(), (Events{"-1,2@1", "-1,3@2"}));
    // Ids of removed boxes are reused, most recently freed first.
    uint32_t c = Add(5, Box(20, 21));
    EXPECT_EQ(c, a);
}

TEST_F(SweepAndPruneTest, ObjectsComeInIdOrderWhateverTheAddOrder) {
    uint32_t first = Add(7, Box(0, 1));
    uint32_t second = Add(8, Box(0, 1));
    EXPECT_EQ(Dump(), (Events{"+7,8"}));
    // Freed in the order first, second: second's id comes back first.
    sap.RemoveObject(first);
    sap.RemoveObject(second);
    EXPECT_EQ(Dump(), (Events{"-7,8@1"}));
    EXPECT_EQ(Add(9, Box(0, 1)), second);
    EXPECT_EQ(Add(10, Box(0, 1)), first);
    EXPECT_EQ(Dump(), (Events{"+10,9"}));
}

TEST_F(SweepAndPruneTest, CallsOnIdsThatAreNotLiveDoNothing) {
    uint32_t a = Add(1, Box(0, 1));
    uint32_t b = Add(2, Box(0, 1));
    EXPECT_EQ(Dump(), (Events{"+1,2"}));
    sap.RemoveObject(b);
    sap.RemoveObject(b);               // already queued
    sap.UpdateObject(b, Box(50, 51));  // queued for removal
    sap.RemoveObject(12345);           // never handed out
    sap.UpdateObject(12345, Box(0, 1));
    sap.RemoveObject(kInvalidId);
    EXPECT_EQ(Dump(), (Events{"-1,2@1"}));
    sap.RemoveObject(b);  // freed
    sap.UpdateObject(b, Box(0, 1));
    EXPECT_EQ(Dump(), Events{});
    // b's id was freed once, so two new boxes get two different ids.
    uint32_t c = Add(3, Box(0, 1));
    uint32_t d = Add(4, Box(0, 1));
    EXPECT_NE(c, d);
    EXPECT_NE(c, a);
    EXPECT_NE(d, a);
    EXPECT_EQ(Dump(), (Events{"+1,3", "+1,4", "+3,4"}));
}

TEST_F(SweepAndPruneTest, CallsFromInsideReportsApplyInOrderAfterTheReport) {
    uint32_t a = Add(1, Box(0, 1));
    uint32_t b = Add(2, Box(0, 1));
    uint32_t c = Add(3, Box(0, 1));
    uint32_t added = kInvalidId;
    log.onCreate = [&](const void* object0, const void* object1) {
        if (object0 != Tag(1) || object1 != Tag(2)) return;
        sap.RemoveObject(c);                  // its pairs are still reported in this dump
        sap.UpdateObject(b, Box(10, 11));     // ends pair 1,2 next dump
        added = sap.AddObject(Tag(4), Box(0, 1), 1, 1);
        sap.UpdateObject(added, Box(10, 11));  // applied after the add: 4 meets 2
        sap.DumpPairs();                       // ignored inside a report
    };
    EXPECT_EQ(Dump(), (Events{"+1,2", "+1,3", "+2,3"}));
    log.onCreate = nullptr;
    EXPECT_NE(added, kInvalidId);
    EXPECT_NE(added, c);  // c is still live until the next dump
    EXPECT_EQ(Dump(), (Events{"-1,3@2", "-2,3@3", "-1,2@1", "+2,4"}));

    // Deletions may call back too; the box removed from inside goes next time.
    log.onDelete = [&](const void*, const void*) { sap.RemoveObject(added); };
    sap.UpdateObject(a, Box(10, 11));
    EXPECT_EQ(Dump(), (Events{"+1,2", "+1,4"}));
    sap.UpdateObject(a, Box(0, 1));
    EXPECT_EQ(Dump(), (Events{"-1,2@5", "-1,4@6"}));
    log.onDelete = nullptr;
    EXPECT_EQ(Dump(), (Events{"-2,4@4"}));
    EXPECT_FALSE(sap.IsLive(added));
}

// A row of 200 boxes makes a jump across it long enough to be done by
// re-insertion: pairs that survive the jump are not reported again, and a
// query before the dump already finds the box at its new place.
TEST_F(SweepAndPruneTest, FarMoveReportsOnlyWhatChanged) {
    for (int i = 0; i < 200; ++i) Add(100 + i, Box(i * 10.0f, i * 10.0f + 1, 5, 6));
    uint32_t mover = Add(1, Box(0, 3000));
    Add(2, Box(-50, 5000, -1, 0));  // long, touching the mover's y range from below
    Add(3, Box(-50, 5000, 1, 2));   // and from above
    Add(4, Box(0, 1));
    Add(5, Box(4000, 4001));
    EXPECT_EQ(Dump(), (Events{"+1,2", "+1,3", "+1,4", "+2,4", "+2,5", "+3,4", "+3,5"}));
    sap.UpdateObject(mover, Box(1500, 4500));
    EXPECT_EQ(sap.QueryObjectsByAABB(Box(4000, 4001), nullptr, 1), 4u);  // 1, 2, 3 and 5
    EXPECT_EQ(sap.QueryObjectsByAABB(Box(0, 0.5f), nullptr, 1), 3u);     // 2, 3 and 4
    EXPECT_EQ(Dump(), (Events{"-1,4@3", "+1,5"}));
    std::vector<SweepAndPrune::Pair> pairs;
    sap.QueryObjectAssociatePairs(mover, pairs);
    EXPECT_EQ(pairs.size(), 3u);
    sap.UpdateObject(mover, Box(-3000, -2000));
    EXPECT_EQ(Dump(), (Events{"-1,2@1", "-1,3@2", "-1,5@8"}));
}

// Finds every tagged box it is told about.
class Found : public ArraySAP::SAPQueryListner {
public:
    void OnQueryObject(const void* userData, float x, float y) override {
        tags.push_back(reinterpret_cast<uintptr_t>(userData));
        std::sort(tags.begin(), tags.end());
    }
    std::vector<uintptr_t> tags;
};

TEST_F(SweepAndPruneTest, QueryFindsInsertedBoxesByOneWayMaskAndTouchesPairStateNot) {
    Add(1, Box(-10, 10), 1, 0);  // starts long before the query, reaches into it
    Add(2, Box(2, 3), 2, 0);
    Add(3, Box(3, 4), 1, 0);  // touches the query's maximum x
    Add(4, Box(5, 6), 1, 0);  // past the query
    Add(5, Box(2, 3, 5, 6), 1, 0);
    uint32_t leaving = Add(7, Box(2, 3), 1, 1);
    Add(8, Box(2.5f, 3), 1, 1);
    EXPECT_EQ(Dump(), (Events{"+7,8"}));
    sap.RemoveObject(leaving);  // queued for removal: no longer found
    Add(6, Box(2, 3), 1, 1);     // waiting for insertion: not found yet

    struct Case {
        AABB query;
        uint16_t mask;
        std::vector<uintptr_t> tags;
    };
    const std::vector<Case> cases = {
        {Box(1, 3), 1, {1, 3, 8}},
        {Box(1, 3), 2, {2}},
        {Box(1, 3), 3, {1, 2, 3, 8}},
        {Box(1, 3), 0, {}},
        {Box(-20, -10), 1, {1}},
        {Box(10, 10), 1, {1}},  // flat, on box 1's maximum
        {Box(1, 3, 1, 5), 1, {1, 3, 5, 8}},
    };
    for (const Case& c : cases) {
        Found found;
        uint32_t count = sap.QueryObjectsByAABB(c.query, &found, c.mask);
        EXPECT_EQ(found.tags, c.tags);
        EXPECT_EQ(count, c.tags.size());
    }
    EXPECT_EQ(sap.QueryObjectsByAABB(Box(1, 3), nullptr, 1), 3u);
    // The queries changed nothing the next dump would report.
    EXPECT_EQ(Dump(), (Events{"-7,8@1", "+8,6"}));
}

TEST_F(SweepAndPruneTest, IdSpaceRunsOutAtSixtyFiveThousandFiveHundredThirtySixBoxes) {
    std::string dir = MakeTempDir();
    LogModule module;
    ASSERT_TRUE(module.Init());
    CCOpenLog(&module, dir.c_str());

    for (uint32_t i = 0; i < SweepAndPrune::kMaxBoxes - 1; ++i) Add(i + 1, Box(i * 2.0f, i * 2.0f + 1));
    sap.DumpPairs();  // inserted boxes count as well as waiting ones
    uint32_t last = Add(70000, Box(-5, -4));
    EXPECT_EQ(last, SweepAndPrune::kMaxBoxes - 1);
    EXPECT_EQ(Add(70001, Box(-5, -4)), kInvalidId);
    EXPECT_EQ(sap.LiveCount(), SweepAndPrune::kMaxBoxes);
    EXPECT_EQ(Dump(), Events{});

    // A removal makes room again, for exactly one box.
    sap.RemoveObject(17);
    EXPECT_EQ(Add(70002, Box(-5, -4)), kInvalidId);  // 17 is still live until the dump
    sap.DumpPairs();
    EXPECT_EQ(Add(70003, Box(-5, -4)), 17u);
    EXPECT_EQ(Dump(), (Events{"+70003,70000"}));

    CCCloseLog();
    module.Release();
    // Identical lines in a row are written once, then counted ("… repeated N times").
    int refusals = 0;
    for (const std::string& line : ExpandLogRepeats(SplitLines(ReadFile(dir + "/client.log")))) {
        refusals += line.find("ArraySAP::AddObject refused") != std::string::npos;
    }
    EXPECT_EQ(refusals, 2);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace

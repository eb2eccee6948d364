// Path finding on small hand-drawn grids. Every expected path below was
// worked out by hand from the search rules: neighbours visited x ascending,
// then y ascending; 10,000 per straight step, 14,142 per diagonal, 15,000 per
// change of direction (the first step always pays it); h = Manhattan × 10,000;
// the goal taken on first sight.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "world/AStarFindPath.h"

namespace {

using AStar::Point;
using Points = std::vector<Point>;

// Rows top to bottom ('#' blocked), stored column by column as in map files.
std::vector<uint8_t> Cells(const std::vector<std::string>& rows) {
    std::vector<uint8_t> data;
    for (size_t x = 0; x < rows[0].size(); ++x) {
        for (const std::string& row : rows) data.push_back(row[x] == '#' ? 1 : 0);
    }
    return data;
}

void Load(AStarFindPath& path, const std::vector<std::string>& rows) {
    std::vector<uint8_t> data = Cells(rows);
    ASSERT_TRUE(path.Init(data.data(), static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()),
                          data.size()));
}

Points Cells(const AStarFindPath& path) {
    Points cells;
    path.GetPathCells(cells);
    return cells;
}

Points Turns(const AStarFindPath& path, float stopDistance = 0) {
    Points points;
    path.GenerateInflexPoint(points, stopDistance);
    return points;
}

std::string Show(const Points& points) {
    std::string text;
    for (const Point& p : points) text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return text;
}

#define EXPECT_POINTS(actual, ...) EXPECT_EQ(Show(actual), Show(Points{__VA_ARGS__}))

TEST(AStarFindPath, FiveCellsEastGiveTheGoalAndTheStart) {
    AStarFindPath path;
    Load(path, {"........", "........", "........"});
    ASSERT_TRUE(path.FindWay({1, 1}, {6, 1}));
    EXPECT_POINTS(Cells(path), {6, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1});
    // The goal carries its step's direction, so it is not followed by its parent.
    EXPECT_POINTS(Turns(path), {6, 1}, {1, 1});
    // Stop distance 2: walk back while the next cell is within 2 of the goal.
    EXPECT_POINTS(Turns(path, 2), {4, 1}, {1, 1});
    EXPECT_POINTS(Turns(path, 0.001f), {6, 1}, {1, 1});  // not above 0.001: no stop distance
}

TEST(AStarFindPath, GoalWithinTheStopDistanceGivesTheStartTwice) {
    AStarFindPath path;
    Load(path, {"........", "........", "........"});
    ASSERT_TRUE(path.FindWay({1, 1}, {3, 1}));
    EXPECT_POINTS(Turns(path, 2), {1, 1}, {1, 1});
    ASSERT_TRUE(path.FindWay({1, 1}, {2, 2}));
    EXPECT_POINTS(Turns(path, 2), {1, 1}, {1, 1});
    ASSERT_TRUE(path.FindWay({1, 1}, {4, 1}));
    EXPECT_POINTS(Turns(path, 2), {2, 1}, {1, 1});
}

TEST(AStarFindPath, StartEqualToEndFails) {
    AStarFindPath path;
    Load(path, {"...", "...", "..."});
    EXPECT_FALSE(path.FindWay({1, 1}, {1, 1}));
    EXPECT_POINTS(Cells(path), {1, 1});
    EXPECT_POINTS(Turns(path), {1, 1});
    EXPECT_POINTS(Turns(path, 2), {1, 1}, {1, 1});
}

TEST(AStarFindPath, LastStepMayCutABlockedCornerButNoOtherStepMay) {
    AStarFindPath path;
    Load(path, {".#.",
                "#..",
                "..."});
    // The goal is seen diagonally past both blocked corners: accepted.
    ASSERT_TRUE(path.FindWay({0, 0}, {1, 1}));
    EXPECT_POINTS(Turns(path), {1, 1}, {0, 0});
    // Going on from there would need the same cut as an ordinary step: refused.
    EXPECT_FALSE(path.FindWay({0, 0}, {2, 2}));
    Point end;
    ASSERT_TRUE(path.GetReachedEnd(end));
    EXPECT_EQ(end, (Point{0, 0}));

    // One blocked corner is enough to refuse a diagonal mid-path: the route
    // goes down first, (0,0) → (0,1) → (1,2) → (2,2).
    Load(path, {".#.",
                "...",
                "..."});
    ASSERT_TRUE(path.FindWay({0, 0}, {2, 2}));
    EXPECT_POINTS(Cells(path), {2, 2}, {1, 2}, {0, 1}, {0, 0});
    EXPECT_POINTS(Turns(path), {2, 2}, {1, 2}, {0, 1}, {0, 0});
}

// E,E,SE and E,SE,E cost the same in steps; the turn cost makes the search
// keep going east (without it (2,1) has the lower f and is taken first).
TEST(AStarFindPath, TurnCostPrefersTheRouteThatKeepsItsDirection) {
    AStarFindPath path;
    Load(path, {"...#",
                "#..."});
    ASSERT_TRUE(path.FindWay({0, 0}, {3, 1}));
    EXPECT_POINTS(Cells(path), {3, 1}, {2, 0}, {1, 0}, {0, 0});
    EXPECT_POINTS(Turns(path), {3, 1}, {2, 0}, {0, 0});
}

// Up and down around the block cost the same at every step. (0,0) and (0,2)
// tie at f 55,000 and (1,0) and (1,2) at 70,000; the first pushed stays on
// top each time because an item climbs only past a strictly greater parent.
TEST(AStarFindPath, EqualCostsAreSettledByTheHeapRules) {
    AStarFindPath path;
    Load(path, {"...",
                ".#.",
                "..."});
    ASSERT_TRUE(path.FindWay({0, 1}, {2, 1}));
    EXPECT_POINTS(Cells(path), {2, 1}, {1, 0}, {0, 0}, {0, 1});
    EXPECT_POINTS(Turns(path), {2, 1}, {1, 0}, {0, 0}, {0, 1});
}

struct Item {
    int32_t x;
    int32_t y;
    int64_t f;
};

TEST(AStarHeap, TiesKeepTheirPlaceAndSiftDownPrefersTheLeftChild) {
    Heap<Item> heap;
    // Equal items: the pushes do not move them, so the array is a b c d e.
    for (int32_t id = 0; id < 5; ++id) heap.Push({id, 0, 7});
    // Popping moves the last item to the root; it stays unless a child is strictly smaller.
    std::vector<int32_t> order;
    while (!heap.Empty()) order.push_back(heap.PopFront().x);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 4, 3, 2, 1}));

    // Root 1, children 5 (left) and 5 (right), last 9: the left child is taken.
    heap.Push({0, 0, 1});
    heap.Push({1, 0, 5});
    heap.Push({2, 0, 5});
    heap.Push({3, 0, 9});
    EXPECT_EQ(heap.PopFront().x, 0);
    EXPECT_EQ(heap.PopFront().x, 1);
    EXPECT_EQ(heap.PopFront().x, 2);
    EXPECT_EQ(heap.PopFront().x, 3);
    for (int32_t i = 0; i < 300; ++i) heap.Push({i, 0, 300 - i});  // grows past its first 128
    EXPECT_EQ(heap.Size(), 300u);
    EXPECT_EQ(heap.PopFront().x, 299);
}

TEST(AStarFindPath, RefusedSearches) {
    AStarFindPath path;
    Load(path, {"#..#", "...."});
    EXPECT_FALSE(path.FindWay({1, 0}, {3, 0}));  // goal blocked
    EXPECT_FALSE(path.FindWay({0, 0}, {2, 1}));  // start blocked, switch off
    Point end;
    ASSERT_TRUE(path.GetReachedEnd(end));
    EXPECT_EQ(end, (Point{0, 0}));
    EXPECT_FALSE(path.FindWay({-1, 0}, {2, 1}));  // outside
    EXPECT_FALSE(path.FindWay({1, 0}, {4, 1}));
    EXPECT_FALSE(path.GetReachedEnd(end));
    EXPECT_TRUE(Turns(path).empty());

    AStarFindPath::SetStartInBlockAllowed(true);
    bool found = path.FindWay({0, 0}, {2, 0});
    AStarFindPath::SetStartInBlockAllowed(false);
    ASSERT_TRUE(found);
    EXPECT_POINTS(Turns(path), {2, 0}, {0, 0});

    AStarFindPath empty;
    EXPECT_FALSE(empty.FindWay({0, 0}, {1, 0}));
    EXPECT_EQ(empty.GetZoneInfo(0, 0), 1);
}

TEST(AStarFindPath, InitRefusesShortOrImpossibleGrids) {
    std::vector<uint8_t> data(12, 0);
    struct Case {
        const uint8_t* data;
        int32_t columns, rows;
        size_t length;
        bool ok;
    };
    const Case cases[] = {
        {data.data(), 4, 3, 12, true},     {data.data(), 4, 3, 11, false},
        {data.data(), 0, 3, 12, false},    {data.data(), 4, -3, 12, false},
        {nullptr, 4, 3, 12, false},        {data.data(), 65536, 65536, SIZE_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " from " + std::to_string(c.length));
        AStarFindPath path;
        Load(path, {"..", ".."});
        EXPECT_EQ(path.Init(c.data, c.columns, c.rows, c.length), c.ok);
        EXPECT_EQ(path.HasGrid(), c.ok);
        EXPECT_EQ(path.GetZoneInfo(1, 1), c.ok ? 0 : 1);
    }
}

TEST(AStarFindPath, ZoneInfoIsAMaskOfTheLowThreeBits) {
    AStarFindPath path;
    std::vector<uint8_t> data = {0, 8, 4, 0};  // 2 x 2: (0,1) shadow, (1,0) safe
    ASSERT_TRUE(path.Init(data.data(), 2, 2, data.size()));
    EXPECT_EQ(path.GetZoneInfo(0, 1), 8);
    EXPECT_EQ(path.GetZoneInfo(1, 0), 4);
    EXPECT_TRUE(path.SetZoneInfo(0, 1, 1, true));  // mask 1 is the blocked bit
    EXPECT_EQ(path.GetZoneInfo(0, 1), 9);
    EXPECT_TRUE(path.SetZoneInfo(0, 1, 7, false));
    EXPECT_EQ(path.GetZoneInfo(0, 1), 8);
    EXPECT_FALSE(path.SetZoneInfo(0, 1, 8, false));
    EXPECT_FALSE(path.SetZoneInfo(0, 1, -1, true));
    EXPECT_FALSE(path.SetZoneInfo(2, 0, 1, true));
    EXPECT_EQ(path.GetZoneInfo(2, 0), 1);
    EXPECT_EQ(path.GetZoneInfo(0, -1), 1);
    path.Clear();
    EXPECT_EQ(path.GetZoneInfo(0, 0), 1);
    EXPECT_FALSE(path.SetZoneInfo(0, 0, 1, false));
}

// The goal sits in a ring of blocked cells on a 1024 x 1024 grid, so the first
// search visits the whole grid before it gives up; repeating it costs nothing
// until the grid changes.
TEST(AStarFindPath, RepeatedFailureIsCheapUntilTheGridChanges) {
    const int32_t size = 1024;
    std::vector<uint8_t> data(static_cast<size_t>(size) * size, 0);
    for (int32_t x = 999; x <= 1001; ++x) {
        for (int32_t y = 999; y <= 1001; ++y) {
            if (x != 1000 || y != 1000) data[static_cast<size_t>(x) * size + y] = 1;
        }
    }
    AStarFindPath path;
    ASSERT_TRUE(path.Init(data.data(), size, size, data.size()));
    const Point start{1003, 1000}, goal{1000, 1000};
    ASSERT_FALSE(path.FindWay(start, goal));
    const uint32_t firstCost = path.LastSearchStats().expansions;
    EXPECT_GT(firstCost, 1000000u);
    Point first;
    ASSERT_TRUE(path.GetReachedEnd(first));

    ASSERT_FALSE(path.FindWay(start, goal));
    EXPECT_TRUE(path.LastSearchStats().repeated);
    EXPECT_LE(path.LastSearchStats().expansions + path.LastSearchStats().pushes, firstCost / 100);
    Point again;
    ASSERT_TRUE(path.GetReachedEnd(again));
    EXPECT_EQ(again, first);

    // Opening the ring's east cell: straight west, 3 cells.
    ASSERT_TRUE(path.SetZoneInfo(1001, 1000, 1, false));
    ASSERT_TRUE(path.FindWay(start, goal));
    EXPECT_FALSE(path.LastSearchStats().repeated);
    EXPECT_POINTS(Cells(path), {1000, 1000}, {1001, 1000}, {1002, 1000}, {1003, 1000});
    EXPECT_POINTS(Turns(path), {1000, 1000}, {1003, 1000});
}

}  // namespace

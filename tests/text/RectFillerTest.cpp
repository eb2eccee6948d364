// The glyph atlas's rectangle packer: lowest-fit placement, refusals, freeing
// and merging back to one free area.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "text/RectFiller.h"

namespace {

// Exercises RectFiller on a 1024 x 1024 area through its add, look-up and remove calls. Add turns
// each result into a Placed record, which the tests compare with expected positions or keep as
// their own model of what is live. UsedArea is checked against sums worked out independently from
// the requested sizes.
struct Placed {
    uint64_t id;
    int x, y, w, h;
};

// A refused rectangle keeps x and y at -1, which no expected position matches. An accepted one
// must have its width and height as asked, not swapped.
Placed Add(RectFiller& filler, int w, int h) {
    const auto [id, node] = filler.AddRect(w, h);
    Placed placed{id, -1, -1, w, h};
    if (node) {
        placed.x = node->x;
        placed.y = node->y;
        EXPECT_EQ(node->width, w);
        EXPECT_EQ(node->height, h);
    }
    return placed;
}

TEST(RectFiller, PlacesEachRectangleInTheLowestFreeSpace) {
    RectFiller filler;
    filler.Init(1024, 1024);
    struct Step {
        int w, h, x, y;
    };
    // The first three sit side by side at x = 0, 100 and 100 + 50 = 150. The 30-high one goes on
    // top of the first, at (0, 20), although the columns from 160 on are still empty at y = 0.
    const Step steps[] = {{100, 20, 0, 0}, {50, 20, 100, 0}, {10, 20, 150, 0}, {10, 30, 0, 20}};
    uint64_t lastId = 0;
    for (const Step& step : steps) {
        const Placed placed = Add(filler, step.w, step.h);
        EXPECT_EQ(placed.x, step.x) << step.w << "x" << step.h;
        EXPECT_EQ(placed.y, step.y) << step.w << "x" << step.h;
        // Ids rise strictly from above 0, the value that stands for a refusal.
        EXPECT_GT(placed.id, lastId);
        lastId = placed.id;
        int x, y, w, h;
        ASSERT_TRUE(filler.GetRect(placed.id, x, y, w, h));
        EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({step.x, step.y, step.w, step.h}));
    }
    EXPECT_EQ(filler.UsedArea(), 100u * 20 + 50 * 20 + 10 * 20 + 10 * 30);
}

TEST(RectFiller, RefusedRectanglesGiveIdZeroAndUseUpAnId) {
    RectFiller filler;
    filler.Init(1024, 1024);
    const uint64_t first = filler.AddRect(10, 10).first;
    for (auto [w, h] : {std::pair{1025, 1}, {0, 5}, {5, -1}, {1, 1025}}) {
        const auto [id, node] = filler.AddRect(w, h);
        EXPECT_EQ(id, 0u) << w << "x" << h;
        EXPECT_EQ(node, nullptr);
    }
    // The four refusals use up first + 1 to first + 4, so the next accepted rectangle gets first +
    // 5.
    EXPECT_EQ(filler.AddRect(10, 10).first, first + 5);
    EXPECT_EQ(filler.UsedArea(), 200u);
}

TEST(RectFiller, FreeingEverythingGivesTheWholeAreaBack) {
    RectFiller filler;
    filler.Init(1024, 1024);
    std::mt19937 random(9);
    std::vector<Placed> live;
    uint64_t area = 0;
    for (int i = 0; i < 3000; ++i) {
        // Widths run from 6 to 40 and heights from 12 to 48, about 690 units of area on average.
        // 3000 of them would need about 2 million of the 1,048,576 available, so the loop is
        // expected to end on a refusal.
        const Placed placed = Add(filler, 6 + random() % 35, 12 + random() % 37);
        if (placed.id == 0) break;
        live.push_back(placed);
        area += static_cast<uint64_t>(placed.w) * placed.h;
    }
    ASSERT_GT(live.size(), 100u);
    EXPECT_EQ(filler.UsedArea(), area);
    // No two live rectangles overlap.
    for (size_t i = 0; i < live.size(); i += 7) {
        for (size_t j = i + 1; j < live.size(); ++j) {
            const Placed& a = live[i];
            const Placed& b = live[j];
            EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) << i << " " << j;
        }
    }
    // Shuffling frees the rectangles in an order unrelated to their placement, so merging cannot
    // depend on neighbours going one after another.
    std::shuffle(live.begin(), live.end(), random);
    for (const Placed& placed : live) {
        ASSERT_TRUE(filler.RemoveRect(placed.id));
        area -= static_cast<uint64_t>(placed.w) * placed.h;
        EXPECT_EQ(filler.UsedArea(), area);
        int x, y, w, h;
        EXPECT_FALSE(filler.GetRect(placed.id, x, y, w, h));
        EXPECT_FALSE(filler.RemoveRect(placed.id));
    }
    // A rectangle as large as the area fits only if the freed pieces have merged back into one.
    const Placed whole = Add(filler, 1024, 1024);
    EXPECT_EQ(whole.x, 0);
    EXPECT_EQ(whole.y, 0);
}

}  // namespace

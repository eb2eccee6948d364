// Slices through the real packed-sprite loader: a cell that leaves the load
// range and comes back within 5 s of engine time reads no file again; after
// the delay the file is read anew.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PackedSpriteFrameTest.h"
#include "world/CCTerrain.h"

namespace {

using namespace scenetest;

class TerrainCacheTest : public worldtest::PackedSpriteFrameTest {
protected:
    void SetUp() override {
        PackedSpriteFrameTest::SetUp();
        spritetest::Bytes pixels;
        for (int i = 0; i < 256 * 256; ++i) pixels.insert(pixels.end(), {0, 200, 0, 255});
        files_["/map/c/t0101.jpg"] = spritetest::Png(pixels, 256, 256);
        SGlobalTerrainData d;
        d.columns = d.rows = 16;
        d.cellSize = 256;
        d.slicePrefix = "/map/c/t";
        terrain_ = CCTerrain::create();
        terrain_->retain();
        terrain_->setup(d);
        SGridInfo record;
        record.x = record.y = 1;
        record.flags = 2;
        terrain_->loadgrid(&record, 1);
    }
    void TearDown() override {
        terrain_->release();
        PackedSpriteFrameTest::TearDown();
    }
    void Step(float x, uint64_t ms = 20) {
        Serve();
        clock_.advanceMicros(ms * 1000);
        Frame();
        terrain_->setCameraBox(SweepAndPrune::AABB{{x, 0, 0}, {x + 100, 100, 0}});
        terrain_->visit(eng::Mat4{});
    }
    // Steps until the cell at the origin shows its slice.
    bool SliceShows() {
        for (int i = 0; i < 3000; ++i) {
            Step(0, 1);
            CCTerrainNode* node = terrain_->nodeAt(0, 0);
            if (node && node->slice()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    int Reads() const {
        int n = 0;
        for (const auto& r : loader_.requests) n += r.path == "/map/c/t0101.jpg";
        return n;
    }
    CCTerrain* terrain_ = nullptr;
};

TEST_F(TerrainCacheTest, ACellBackWithinFiveSecondsReadsNoFileAgain) {
    ASSERT_TRUE(SliceShows());
    EXPECT_EQ(Reads(), 1);
    Step(3000);  // the cell leaves the load range and is unloaded in that frame
    EXPECT_EQ(terrain_->nodeAt(0, 0), nullptr);
    for (int i = 0; i < 10; ++i) Step(3000, 200);  // 2 s
    ASSERT_TRUE(SliceShows());
    EXPECT_EQ(Reads(), 1);

    Step(3000);
    for (int i = 0; i < 40; ++i) Step(3000, 200);  // 8 s: the picture's object is released
    ASSERT_TRUE(SliceShows());
    EXPECT_EQ(Reads(), 2);
}

}  // namespace

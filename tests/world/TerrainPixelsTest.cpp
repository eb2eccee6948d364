// Blended chunks on screen: a chunk covers its cell exactly, its layers mix by
// the alpha map's channels, and a slice under a chunk shows where the chunk's
// brush is transparent.
#include <gtest/gtest.h>

#include "TerrainTestSupport.h"
#include "app/GameSceneSupport.h"
#include "eng/LookAtCamera.h"
#include "world/CCTerrain.h"

namespace {

using namespace scenetest;

class ChunkPixelTest : public FrameTest {
protected:
    // After the frame driver's start-up, which installs the real picture loaders.
    void SetUp() override {
        FrameTest::SetUp();
        fakes = std::make_unique<terraintest::FakePictures>();
    }
    void TearDown() override {
        FrameTest::TearDown();  // the scenes and their loaders go first
        fakes.reset();
    }
    // A 16 x 16 picture: left half one colour, right half another.
    static eng::Texture2D* Halves(Rgba left, Rgba right, const char* name) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Rgba c = x < 8 ? left : right;
                pixels.insert(pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
            }
        return eng::Texture2D::createWithData(pixels.data(), 16, 16, name);
    }
    // A game scene whose camera is at world (64, 64), the centre of cell (1, 1) of T = 128.
    CCTerrain* Scene(const SGridInfo& record) {
        SGlobalTerrainData d;
        d.columns = d.rows = 4;
        d.cellSize = 128;
        d.slicePrefix = "/map/p/t";
        d.brushNames = {"/b/red.png", "/b/blue.png", "/b/half.png"};
        CCGameScene* scene = CCGameScene::create();
        scene->getCamera()->setEye(64, 64, eng::FrameDriver::kEyeDistance);
        scene->getCamera()->setCenter(64, 64, 0);
        CCTerrain* terrain = CCTerrain::create();
        terrain->setup(d);
        terrain->loadgrid(&record, 1);
        terrain->setCameraBox(SweepAndPrune::AABB{{-416, -256, 0}, {544, 384, 0}});
        scene->addToRenderGroup(terrain, 30, 0, 0);
        Run(scene);
        Frame();  // the cell is created and its pictures asked for
        return terrain;
    }
    std::unique_ptr<terraintest::FakePictures> fakes;
};

SGridInfo Record(std::vector<uint16_t> layers, uint32_t flags) {
    SGridInfo r;
    r.x = r.y = 1;
    for (size_t i = 0; i < layers.size(); ++i) r.layers[i] = layers[i];
    r.flags = flags;
    return r;
}

TEST_F(ChunkPixelTest, AOneLayerChunkCoversItsCellExactly) {
    Scene(Record({1}, 0));
    fakes->Complete("/b/red.png", Solid(16, 16, kRed, "/b/red.png"));
    fakes->Complete("/map/p/t0101_a.png", Solid(16, 16, {255, 0, 0, 255}, "alpha"));
    Frame();
    const std::vector<uint8_t> frame = Pixels();
    EXPECT_EQ(Covered(frame), (std::vector<int>{416, 256, 543, 383}));
    EXPECT_EQ(At(frame, 540, 320), kRed);
    EXPECT_EQ(At(frame, 580, 320), kBlack);
}

TEST_F(ChunkPixelTest, TwoLayersMixByTheRedAndGreenChannels) {
    Scene(Record({1, 2}, 0));
    fakes->Complete("/b/red.png", Solid(16, 16, kRed, "/b/red.png"));
    fakes->Complete("/b/blue.png", Solid(16, 16, kBlue, "/b/blue.png"));
    fakes->Complete("/map/p/t0101_a.png", Halves({255, 0, 0, 255}, {255, 255, 0, 255}, "alpha"));
    Frame();
    const std::vector<uint8_t> frame = Pixels();
    const Rgba left = At(frame, 450, 320), right = At(frame, 510, 320);
    EXPECT_NEAR(left.r, 255, 2);
    EXPECT_NEAR(left.b, 0, 2);
    EXPECT_NEAR(right.r, 0, 2);
    EXPECT_NEAR(right.b, 255, 2);
}

TEST_F(ChunkPixelTest, ASliceShowsWhereTheChunkBrushIsTransparent) {
    Scene(Record({3}, 1));
    fakes->Complete("/map/p/t0101.csprite", Solid(128, 128, kGreen, "slice"));
    fakes->Complete("/b/half.png", Halves(kRed, {255, 0, 0, 0}, "/b/half.png"));
    fakes->Complete("/map/p/t0101_a.png", Solid(16, 16, {255, 0, 0, 255}, "alpha"));
    Frame();
    const std::vector<uint8_t> frame = Pixels();
    EXPECT_EQ(At(frame, 450, 320), kRed);     // the chunk, drawn after the slice
    EXPECT_EQ(At(frame, 510, 320), kGreen);   // the slice, through the transparent brush
}

}  // namespace

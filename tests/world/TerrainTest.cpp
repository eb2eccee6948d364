// Terrain streaming: which cells are visible and loaded, the names they load,
// hostile grids, unloading during loads, and the chunk draw order.
#include <gtest/gtest.h>

#include "TerrainTestSupport.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/MatrixStack.h"
#include "eng/Sprite.h"
#include "render/RecordingGLBackend.h"
#include "render/RenderContext.h"
#include "render/RenderTestSupport.h"
#include "world/CCTerrain.h"

namespace {

using terraintest::FakePictures;

// The grid's shape is passed in, and the eight brush names serve one-based ids: id 1 is grass.png,
// id 8 is h.png, and ids 0 and 9 name nothing.
SGlobalTerrainData Description(int columns, int rows, int t = 256) {
    SGlobalTerrainData d;
    d.columns = columns;
    d.rows = rows;
    d.cellSize = t;
    d.quarterCell = t / 4;
    d.slicePrefix = "/map/m1/t";
    d.brushNames = {"/map/b/grass.png", "/map/b/sand.png", "/map/b/c.png", "/map/b/d.png", "/map/b/e.png",
                    "/map/b/f.png", "/map/b/g.png", "/map/b/h.png"};
    return d;
}

// Builds one grid record. Coordinates are one-based, so Record(1, 2, ...) becomes nodeAt(0, 1).
// Flag 1 asks for a .csprite slice, 2 for a .jpg slice and 0 for none. Layers past the fourth are
// dropped, so the copy stays inside the record's array.
SGridInfo Record(uint16_t x, uint16_t y, std::vector<uint16_t> layers, uint32_t flags) {
    SGridInfo r;
    r.x = x;
    r.y = y;
    for (size_t i = 0; i < layers.size() && i < 4; ++i) r.layers[i] = layers[i];
    r.flags = flags;
    return r;
}

SweepAndPrune::AABB Box(float x0, float y0, float x1, float y1) {
    return SweepAndPrune::AABB{{x0, y0, -0.5f}, {x1, y1, 0.5f}};
}

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        view_ = eng::GLView::createHeadless(16, 16, &error);
        ASSERT_NE(view_, nullptr) << error;
        terrain = CCTerrain::create();
        terrain->retain();
        const uint8_t white[4] = {255, 255, 255, 255};
        texture = eng::Texture2D::createWithData(white, 1, 1, "white");
        texture->retain();
    }
    // The order matters: the terrain and texture references go first, then the frame driver and
    // the pooled objects, and the view last, so whatever is destroyed on the way still has it.
    void TearDown() override {
        terrain->release();
        texture->release();
        eng::FrameDriver::destroy();
        eng::AutoreleasePool::current().drain();
        view_.reset();
    }
    // Streaming happens inside visit, so a new camera box or a new grid shows in lastFrameStats
    // and nodeAt after the next Frame.
    void Frame() { terrain->visit(eng::Mat4{}); }
    // Gives every cell a one-layer chunk with brush 1 and a .jpg slice, so a resident cell has
    // pictures on the way until the test completes them.
    void LoadAll(const SGlobalTerrainData& d) {
        terrain->setup(d);
        std::vector<SGridInfo> grid;
        for (int y = 1; y <= d.rows; ++y)
            for (int x = 1; x <= d.columns; ++x) grid.push_back(Record(x, y, {1}, 2));
        terrain->loadgrid(grid.data(), static_cast<int>(grid.size()));
    }
    std::unique_ptr<eng::GLView> view_;
    // Being a member, this installs its loader factory before SetUp runs and outlives TearDown.
    // The loaders need that, because their destructors write to its load list.
    FakePictures pictures;
    CCTerrain* terrain = nullptr;
    eng::Texture2D* texture = nullptr;
};

TEST_F(TerrainTest, VisibleAndLoadRangesAndTheCellOfACoordinate) {
    LoadAll(Description(8, 8));
    terrain->setLoadExtent(128);
    // With T = 256, 300 falls in cell 1 and 600 in cell 2. The extent of 128 widens the box to
    // 172..728, which is cells 0 to 2 on both axes, hence nine nodes.
    terrain->setCameraBox(Box(300, 300, 600, 600));
    Frame();
    const CCTerrain::TerrainStats& s = terrain->lastFrameStats();
    EXPECT_EQ(s.visibleCols[0], 1);
    EXPECT_EQ(s.visibleCols[1], 2);
    EXPECT_EQ(s.loadCols[0], 0);
    EXPECT_EQ(s.loadCols[1], 2);
    EXPECT_EQ(s.residentNodes, 9);
    EXPECT_EQ(terrain->cellIndex(0, 0, 8), 0);
    // A coordinate exactly on a border belongs to the lower cell: 256 is still cell 0, and 257 is
    // the first whole number in cell 1.
    EXPECT_EQ(terrain->cellIndex(256, 0, 8), 0);
    EXPECT_EQ(terrain->cellIndex(257, 0, 8), 1);
    // Values far outside the int range must be clamped as floats, since converting them to int
    // first is undefined. The results are the last and the first cell.
    EXPECT_EQ(terrain->cellIndex(1e30f, 0, 8), 7);
    EXPECT_EQ(terrain->cellIndex(-1e30f, 0, 8), 0);
    EXPECT_TRUE(terrain->isValidIndex(7, 7));
    EXPECT_FALSE(terrain->isValidIndex(8, 0));
}

TEST_F(TerrainTest, NamesOfSlicesAlphaMapsAndBrushes) {
    SGlobalTerrainData d = Description(4, 4);
    // The row comes before the column in the name: column 1, row 2 gives 0201.
    EXPECT_EQ(d.generateSliceName(1, 2, 2), "/map/m1/t0201.jpg");
    EXPECT_EQ(d.generateSliceName(1, 2, 1), "/map/m1/t0201.csprite");
    EXPECT_EQ(d.generateAlphamap(1, 2), "/map/m1/t0201_a.png");
    EXPECT_EQ(d.getTexbrushName(1), "/map/b/grass.png");
    EXPECT_FALSE(d.getTexbrushName(0));
    EXPECT_FALSE(d.getTexbrushName(9));
    d.flags = 0;  // rows counted from the other end
    // With four rows, row 1 counted from the other end is row 4, hence 0401.
    EXPECT_EQ(d.generateSliceName(1, 1, 2), "/map/m1/t0401.jpg");
    d.slicePrefix = "../../etc/";
    EXPECT_EQ(d.generateSliceName(1, 1, 2), "/etc/0401.jpg");  // never above the root
    // The prefix and the eight characters of 0401.jpg make at least 258 characters. Such a name is
    // refused rather than cut short.
    d.slicePrefix = std::string(250, 'a');
    EXPECT_FALSE(d.generateSliceName(1, 1, 2));
}

TEST_F(TerrainTest, CellsLoadWhatTheirRecordsAskFor) {
    terrain->setup(Description(4, 4));
    const SGridInfo grid[] = {Record(1, 2, {3, 5, 0, 7}, 2), Record(2, 2, {}, 0), Record(3, 3, {}, 1)};
    terrain->loadgrid(grid, 3);
    terrain->setCameraBox(Box(0, 0, 1024, 1024));
    Frame();
    // This counts slices and chunks, not pictures: the first record's chunk is one request but
    // asks for two brushes and an alpha map.
    EXPECT_EQ(terrain->lastFrameStats().loadRequests, 3);  // a slice and a chunk, then one slice
    EXPECT_EQ(pictures.CountOf("/map/m1/t0201.jpg"), 1);
    EXPECT_EQ(pictures.CountOf("/map/b/c.png"), 1);
    EXPECT_EQ(pictures.CountOf("/map/b/e.png"), 1);
    EXPECT_EQ(pictures.CountOf("/map/b/g.png"), 0);  // after the 0 that ends the list
    EXPECT_EQ(pictures.CountOf("/map/m1/t0201_a.png"), 1);
    EXPECT_EQ(pictures.CountOf("/map/m1/t0303.csprite"), 1);
    CCTerrainNode* two = terrain->nodeAt(0, 1);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(two->chunk(), nullptr);
    EXPECT_EQ(two->chunk()->layerCount(), 2);
    EXPECT_EQ(two->chunk()->firstBrush(), 3);
    // A record with no layers and no slice flag still gets a node, just an empty one.
    CCTerrainNode* empty = terrain->nodeAt(1, 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->chunk(), nullptr);
    EXPECT_EQ(empty->slice(), nullptr);

    // The slice arrives: a sprite at the cell centre, its object kept for 5 s after the last user.
    pictures.Complete("/map/m1/t0201.jpg", texture);
    ASSERT_NE(two->slice(), nullptr);
    // Cell (0, 1) spans 0..256 by 256..512, so its centre is (128, 384).
    EXPECT_EQ(two->slice()->getPosition().x, 128);
    EXPECT_EQ(two->slice()->getPosition().y, 384);
    EXPECT_EQ(pictures.loads[0].object->GetDelayReleaseTime(), 5000);
    for (const char* name : {"/map/b/c.png", "/map/b/e.png", "/map/m1/t0201_a.png"}) pictures.Complete(name, texture);
    EXPECT_TRUE(two->chunk()->isDrawable());
    Frame();
    EXPECT_EQ(terrain->lastFrameStats().loadRequests, 0);  // a static camera loads nothing
    EXPECT_EQ(terrain->lastFrameStats().chunksDrawn, 1);
    // The .csprite slice of cell (3, 3) was never completed, so one of the two slices is drawn.
    EXPECT_EQ(terrain->lastFrameStats().slicesDrawn, 1);
}

TEST_F(TerrainTest, HostileRecordsAreSkippedAndUnknownBrushesNeverDraw) {
    terrain->setup(Description(4, 4));
    // Valid coordinates are 1 to 4, so the first five records are skipped. Record (2, 2) lies
    // inside the grid but names brush 9 of eight, and (3, 3) is sound.
    const SGridInfo grid[] = {Record(0, 1, {1}, 0), Record(1, 0, {1}, 0), Record(5, 1, {1}, 0), Record(1, 5, {1}, 0),
                              Record(65535, 65535, {1}, 0), Record(2, 2, {9}, 0), Record(3, 3, {1}, 0)};
    {
        rendertest::LogCapture log;
        terrain->loadgrid(grid, 7);
        EXPECT_EQ(log.Lines("Warning", "lies outside the 4 x 4 grid").size(), 5u);  // one per skipped record
    }
    terrain->setCameraBox(Box(0, 0, 1024, 1024));
    Frame();
    // The box covers 16 cells, but a cell without an accepted record gets no node.
    EXPECT_EQ(terrain->lastFrameStats().residentNodes, 2);
    ASSERT_NE(terrain->nodeAt(1, 1), nullptr);
    EXPECT_FALSE(terrain->nodeAt(1, 1)->chunk()->isDrawable());
    EXPECT_EQ(pictures.CountOf("/map/m1/t0202_a.png"), 0);  // never even loaded
}

TEST_F(TerrainTest, CellsComeAndGoWithTheCameraAndLateArrivalsShowNothing) {
    LoadAll(Description(64, 64));
    terrain->setCameraBox(Box(0, 0, 300, 300));
    Frame();
    const int first = terrain->lastFrameStats().residentNodes;
    EXPECT_EQ(first, 4);  // columns and rows 0-1
    ASSERT_NE(terrain->nodeAt(1, 1), nullptr);
    // Move so that column 0 leaves the load range while its pictures still load.
    terrain->setCameraBox(Box(600, 0, 900, 300));
    Frame();
    EXPECT_EQ(terrain->nodeAt(0, 0), nullptr);
    EXPECT_GT(terrain->lastFrameStats().unloaded, 0);
    // Unloading the cell destroyed its loader while the listener was still waiting, which is what
    // sets this mark and why Complete then answers nobody.
    EXPECT_TRUE(pictures.loads[0].cancelled);
    EXPECT_EQ(pictures.Complete("/map/m1/t0101.jpg", texture), 0);  // nobody waits any more
    // Back again: made anew.
    terrain->setCameraBox(Box(0, 0, 300, 300));
    Frame();
    ASSERT_NE(terrain->nodeAt(0, 0), nullptr);
    EXPECT_EQ(pictures.CountOf("/map/m1/t0101.jpg"), 2);
    // A jump across the map keeps only what is around the camera.
    terrain->setCameraBox(Box(15000, 15000, 15960, 15640));
    Frame();
    const CCTerrain::TerrainStats& s = terrain->lastFrameStats();
    // The box sees columns 58 to 62 and rows 58 to 61. The + 3 is one for the inclusive range and
    // one cell of margin on either side, so the bound is 7 * 6 = 42.
    EXPECT_LE(s.residentNodes, (s.visibleCols[1] - s.visibleCols[0] + 3) * (s.visibleRows[1] - s.visibleRows[0] + 3));
    EXPECT_EQ(terrain->nodeAt(0, 0), nullptr);
}

TEST_F(TerrainTest, ChunksDrawByLayerCountThenFirstBrushWithOneProgramChangePerSetup) {
    RecordingGLBackend recorder;
    // The recorder is a local, so the backend must be reset before the test returns. The checks
    // here are EXPECTs, which do not leave early.
    RenderContext::Instance()->setBackend(&recorder);
    terrain->setup(Description(6, 1));
    const SGridInfo grid[] = {Record(1, 1, {2, 1}, 0), Record(2, 1, {3}, 0), Record(3, 1, {1, 3}, 0),
                              Record(4, 1, {1}, 0),    Record(5, 1, {4, 2}, 0), Record(6, 1, {2}, 0)};
    terrain->loadgrid(grid, 6);
    terrain->setCameraBox(Box(0, 0, 6 * 256, 256));
    Frame();
    const char* brushes[] = {"/map/b/grass.png", "/map/b/sand.png", "/map/b/c.png", "/map/b/d.png"};
    std::vector<unsigned> brushTextures;
    // Each brush gets a texture of its own, so that a recorded bind tells which brush was used.
    for (const char* brush : brushes) {
        const uint8_t pixel[4] = {static_cast<uint8_t>(brushTextures.size() * 60), 0, 0, 255};
        eng::Texture2D* own = eng::Texture2D::createWithData(pixel, 1, 1, brush);
        brushTextures.push_back(own->getName());
        pictures.Complete(brush, own);
    }
    // The loop walks a copy, so it stays valid if answering a load adds to the list. Brushes
    // answered above have no listener left and are passed over, which leaves the alpha maps.
    for (const auto& load : std::vector<FakePictures::Load>(pictures.loads)) pictures.Complete(load.name, texture);
    recorder.clear();
    Frame();
    EXPECT_EQ(terrain->lastFrameStats().chunksDrawn, 6);
    EXPECT_EQ(recorder.callsOf("glDrawArrays").size(), 6u);
    // One program per layer count: the three one-layer chunks share the first, the three two-layer
    // chunks the second.
    EXPECT_EQ(recorder.callsOf("glUseProgram").size(), 2u);
    // Brushes bound on unit 1, in draw order: one-layer chunks 1, 2, 3, then two-layer 1, 2, 4.
    std::vector<int64_t> firstLayers;
    for (const GLCall& call : recorder.callsOf("glBindTexture"))
        if (call.args[0] == 1) firstLayers.push_back(call.args[1]);
    const auto brush = [&](int id) { return static_cast<int64_t>(brushTextures[id - 1]); };
    EXPECT_EQ(firstLayers, (std::vector<int64_t>{brush(1), brush(2), brush(3), brush(1), brush(2), brush(4)}));
    RenderContext::Instance()->setBackend(nullptr);
}

}  // namespace

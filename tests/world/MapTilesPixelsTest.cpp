// Picture tiles on screen: a tile's packed sprite shows over its file box at
// the map's opacity, and a turned tile turns counter-clockwise about its anchor.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PackedSpriteFrameTest.h"
#include "eng/LookAtCamera.h"
#include "world/CCMapInstance.h"

namespace {

using namespace scenetest;

// Show builds the scene and runs frames until the tile is drawn; the tests then read the pixels
// back. Picture must come first, since Serve answers requests only from files_.
class TilePixelTest : public worldtest::PackedSpriteFrameTest {
protected:
    void TearDown() override {
        // Gives back the reference taken in Show while the frame services still exist; map_ stays
        // null if Show never got that far.
        if (map_) map_->release();
        PackedSpriteFrameTest::TearDown();
    }
    // A 64 x 64 picture: the top eight rows red, the rest green or red.
    void Picture(const std::string& path, bool greenBelow) {
        spritetest::Bytes pixels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The red band marks the picture's top edge, so a turn shows in where the band
                // lands.
                const bool red = y < 8 || !greenBelow;
                pixels.insert(pixels.end(), {uint8_t(red ? 255 : 0), uint8_t(red ? 0 : 255), 0, 255});
            }
        files_[path] = spritetest::Png(pixels, 64, 64);
    }
    // A map of height 2048 with one type-3 tile over file box (100, 200)-(164, 264).
    void Show(const std::string& resource, int rotation) {
        CCGameScene* scene = CCGameScene::create();
        // File y runs down and world y up: the box's centre (132, 232) becomes 2048 - 232 = 1816,
        // which puts the tile at the screen's centre.
        scene->getCamera()->setEye(132, 1816, eng::FrameDriver::kEyeDistance);
        scene->getCamera()->setCenter(132, 1816, 0);
        Run(scene);
        map_ = CCMapInstance::create(scene, driver_->getScheduler());
        map_->retain();
        MapFile file;
        file.scene.tileSize = 256;
        file.scene.width = file.scene.height = 2048;
        TileSpriteInfo tile;
        tile.type = TERRIAN_SPRITE;
        tile.resource = resource;
        tile.layer = 50;
        tile.x0 = 100, tile.y0 = 200, tile.x1 = 164, tile.y1 = 264;
        tile.rotation = rotation;
        file.sprites = {tile};
        map_->AnalyseMapInfo(file);
        // Frames until the picture has arrived and been drawn.
        for (int i = 0; i < 3000; ++i) {
            Serve();
            Frame();
            const TerrianSegInfo* shown = map_->FindTile("ter_sprite_1");
            if (shown && shown->node) {
                Frame();
                return;
            }
            // Gives the decoder real time to work, as the manual clock does not advance by itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the tile's picture never arrived";
    }
    // Allows for rounding in the blend; alpha is not compared.
    static bool Near(Rgba a, Rgba b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    }
    CCMapInstance* map_ = nullptr;
};

TEST_F(TilePixelTest, APictureTileCoversItsFileBoxAtTheMapsOpacity) {
    Picture("/res/tile.png", false);
    Show("/res/tile.png", 0);
    const std::vector<uint8_t> frame = Pixels();
    // Inclusive pixel bounds: 64 pixels centred on (480, 320) run from 448 to 511 and from 288 to
    // 351.
    EXPECT_EQ(Covered(frame), (std::vector<int>{448, 288, 511, 351}));
    for (auto [x, y] : {std::pair{448, 288}, std::pair{511, 351}, std::pair{480, 320}})
        EXPECT_TRUE(Near(At(frame, x, y), {178, 0, 0, 255})) << x << "," << y << " " << At(frame, x, y);
}

TEST_F(TilePixelTest, ATurnedTileTurnsCounterClockwiseAboutItsAnchor) {
    Picture("/res/tile.png", true);
    Show("/res/tile.png", 90);
    const std::vector<uint8_t> frame = Pixels();
    // The quarter turn pivots on the box's top right corner, so the tile lands one width to the
    // right and its top rows become the columns 512 to 519: 515 is red, 530 green.
    EXPECT_EQ(Covered(frame), (std::vector<int>{512, 288, 575, 351}));
    EXPECT_TRUE(Near(At(frame, 515, 320), {178, 0, 0, 255})) << At(frame, 515, 320);
    EXPECT_TRUE(Near(At(frame, 530, 320), {0, 178, 0, 255})) << At(frame, 530, 320);
}

}  // namespace

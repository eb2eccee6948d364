// Water on screen through the blender: each quarter takes the alpha of its key's
// cell in the mask atlas, the effect's clamped alpha scales it, and neighbours
// change what the quarters read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/GameSceneSupport.h"
#include "eng/LookAtCamera.h"
#include "world/BlendedWaterQuarter.h"
#include "world/CCWaterEffect.h"

namespace {

using namespace scenetest;

class WaterPixelTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // A 4 x 4 atlas of 64-pixel cells; cell k (row-major) has alpha 15 + 16k.
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                pixels.insert(pixels.end(), {255, 255, 255, uint8_t(15 + 16 * ((y / 64) * 4 + x / 64))});
        atlas = eng::Texture2D::createWithData(pixels.data(), 256, 256, "atlas.png");
        atlas->retain();
        manager = CCWaterEffectManager::SharedWaterEffectMgr();
        manager->InitWaterPath("/res/water", "/res/water/mask.png", 64, 64);
        manager->UpdateSenceInfo(2048, 1024);
        manager->SetQuarterFactory([this](const WaterQuarterSpec& spec) {
            eng::Sprite* water = eng::Sprite::createWithTexture(Solid(spec.width, spec.height, kBlue, "water.png"));
            water->setOpacity(spec.opacity);
            return std::make_unique<BlendedWaterQuarter>(water, atlas);
        });
        scene = CCGameScene::create();
        scene->getCamera()->setEye(224, 736, eng::FrameDriver::kEyeDistance);
        scene->getCamera()->setCenter(224, 736, 0);
        Run(scene);
    }
    void TearDown() override {
        CCWaterEffectManager::PurgeWaterEffectMgr();
        FrameTest::TearDown();
        atlas->release();
    }
    // The blue of the four quarters of cell (3, 4): top-left, top-right, bottom-right, bottom-left.
    std::vector<int> Quarters() {
        Frame();
        const std::vector<uint8_t> frame = Pixels();
        std::vector<int> blue;
        for (auto [x, y] : {std::pair{464, 304}, {496, 304}, {496, 336}, {464, 336}}) {
            const Rgba p = At(frame, x, y);
            EXPECT_EQ(p.r, 0);
            EXPECT_EQ(p.g, 0);
            blue.push_back(p.b);
        }
        return blue;
    }
    static void Near(const std::vector<int>& got, const std::vector<int>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_LE(std::abs(got[i] - want[i]), 2) << i << ": " << got[i];
    }
    eng::Texture2D* atlas = nullptr;
    CCWaterEffectManager* manager = nullptr;
    CCGameScene* scene = nullptr;
};

TEST_F(WaterPixelTest, EachQuarterReadsItsKeysAtlasCell) {
    ASSERT_TRUE(manager->CreateWaterEffect(scene, "pond", 1));
    ASSERT_TRUE(manager->AddWaterElement(scene, "pond", 3, 4));
    Near(Quarters(), {31, 47, 143, 79});  // keys 1, 2, 8, 4
    // A neighbour on the right: the left cell's keys become 1, 3, 12, 4.
    ASSERT_TRUE(manager->AddWaterElement(scene, "pond", 4, 4));
    Near(Quarters(), {31, 63, 207, 79});
    ASSERT_TRUE(manager->DelWaterElement(scene, "pond", 4, 4));
    Near(Quarters(), {31, 47, 143, 79});
}

TEST_F(WaterPixelTest, TheCentreOfABlockIsFullWaterEverywhere) {
    ASSERT_TRUE(manager->CreateWaterEffect(scene, "pond", 1));
    for (int x = 2; x <= 4; ++x)
        for (int y = 3; y <= 5; ++y) ASSERT_TRUE(manager->AddWaterElement(scene, "pond", x, y));
    Near(Quarters(), {255, 255, 255, 255});  // key 15: alpha 255
}

TEST_F(WaterPixelTest, TheEffectsAlphaIsClampedBeforeItScalesTheWater) {
    struct Case {
        float alpha;
        std::vector<int> blue;
    };
    for (const Case& c : {Case{1.5f, {31, 47, 143, 79}}, Case{-0.5f, {0, 0, 0, 0}}, Case{0.5f, {15, 23, 71, 39}}}) {
        SCOPED_TRACE(c.alpha);
        manager->DelSceneWaterEffect(scene);
        ASSERT_TRUE(manager->CreateWaterEffect(scene, "pond", c.alpha));
        ASSERT_TRUE(manager->AddWaterElement(scene, "pond", 3, 4));
        Near(Quarters(), c.blue);
    }
}

}  // namespace
namespace {

// Culled like any group-32 node, every blended quarter of a wide area in view is drawn.
TEST_F(WaterPixelTest, EveryQuarterOfAWideAreaInViewIsDrawn) {
    manager->InitWaterPath("/res/water", "/res/water/mask.png", 32, 32);
    manager->UpdateSenceInfo(640, 640);
    scene->getCamera()->setEye(320, 320, eng::FrameDriver::kEyeDistance);
    scene->getCamera()->setCenter(320, 320, 0);
    ASSERT_TRUE(manager->CreateWaterEffect(scene, "pond", 1));
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) manager->AddWaterElement(scene, "pond", x, y);
    Frame();
    Frame();
    const std::vector<uint8_t> frame = Pixels();
    int lit = 0;
    for (int qx = 0; qx < 40; ++qx)
        for (int qy = 0; qy < 40; ++qy)
            if (At(frame, 160 + qx * 16 + 8, qy * 16 + 8).b > 0) ++lit;
    EXPECT_EQ(lit, 1600);
}

}  // namespace

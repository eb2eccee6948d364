// An off-screen game scene drawn into a texture that an on-screen sprite shows.
#include <gtest/gtest.h>

#include "GameSceneSupport.h"
#include "app/scene/CCRenderToTextureHelper.h"
#include "eng/Clock.h"
#include "eng/Scheduler.h"

namespace scenetest {
namespace {

// Runs frames on a hand-driven clock, so timer intervals can be counted in frames. An off-screen
// scene is drawn into the helper's texture, a sprite in a second scene shows that texture, and the
// test reads the result from the frame. The clock is installed before the driver is set up and
// removed after it is destroyed, so the driver works with no other clock.
class RenderToTextureTest : public FrameTest {
protected:
    void SetUp() override {
        eng::Clock::set(&clock_);
        FrameTest::SetUp();
    }
    void TearDown() override {
        FrameTest::TearDown();
        eng::Clock::set(nullptr);
    }
    void Step() {
        // Time moves before the frame, so that this frame already sees the 20 ms as elapsed.
        clock_.advanceMicros(20000);
        Frame();
    }
    // A plain on-screen scene showing the helper's texture at (480, 320), upright.
    void ShowOnScreen(CCRenderToTextureHelper* helper) {
        eng::Scene* screen = eng::Scene::create();
        eng::Sprite* shown = eng::Sprite::createWithTexture(helper->getTexture2D());
        shown->setFlipY(true);
        shown->setPosition(480, 320);
        screen->addChild(shown);
        Run(screen);
    }
    eng::ManualClock clock_;
};

TEST_F(RenderToTextureTest, TheSceneCameraCentreLandsAtTheTextureCentreOverOpaqueBlack) {
    CCGameScene* offscreen = CCGameScene::create();
    offscreen->addToRenderGroup(SolidSprite(32, 32, kRed, 0, 0), 50, 0, 0);
    CCRenderToTextureHelper* helper = CCRenderToTextureHelper::create(256, 256);
    ASSERT_NE(helper, nullptr);
    helper->retain();  // as the script holding it would
    helper->setGameScene(offscreen);
    helper->startRender();
    ShowOnScreen(helper);
    Step();
    const std::vector<uint8_t> frame = Pixels();
    EXPECT_EQ(At(frame, 480, 320), kRed);
    // The 256 x 256 picture covers columns 352 to 607 and rows 192 to 447. These points lie 2
    // pixels inside its corners, well away from the red square in the middle.
    for (auto [x, y] : {std::pair{354, 194}, std::pair{605, 194}, std::pair{354, 445}, std::pair{605, 445}})
        EXPECT_EQ(At(frame, x, y), kBlack) << x << "," << y;
    EXPECT_EQ(At(frame, 349, 320), (Rgba{0, 0, 0, 255}));  // the frame's own clear colour outside
    helper->release();
}

TEST_F(RenderToTextureTest, AnIntervalOfHalfASecondRedrawsOncePer25FramesOf20Ms) {
    CCGameScene* offscreen = CCGameScene::create();
    eng::Sprite* sprite = SolidSprite(32, 32, {255, 255, 255, 255}, 0, 0);
    offscreen->addToRenderGroup(sprite, 50, 0, 0);
    CCRenderToTextureHelper* helper = CCRenderToTextureHelper::create(64, 64);
    helper->retain();
    // 0.5 s divided by 20 ms per step gives the 25 frames expected between redraws.
    helper->setUpdateInterval(0.5f);
    helper->setGameScene(offscreen);
    helper->startRender();
    ShowOnScreen(helper);
    std::vector<int> changes;
    Rgba previous;
    for (int frame = 0; frame < 80; ++frame) {
        // The colour differs in every frame, and 79 * 3 = 237 still fits a byte. The screen pixel
        // therefore changes exactly when the texture is redrawn, and otherwise keeps the older
        // colour.
        sprite->setColor({static_cast<uint8_t>(frame * 3), 0, 0});
        Step();
        const Rgba now = At(Pixels(), 480, 320);
        // Frame 0 has no earlier pixel to compare with.
        if (frame > 0 && !(now == previous)) changes.push_back(frame);
        previous = now;
    }
    // With fewer than two changes there would be no gap to measure, and the loop below would pass
    // without checking anything.
    ASSERT_GE(changes.size(), 2u);
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], 25, 1);
    helper->release();
}

TEST_F(RenderToTextureTest, NoSceneOrAReleasedHelperCrashesNothingAndSchedulesNothing) {
    CCRenderToTextureHelper* helper = CCRenderToTextureHelper::create(32, 32);
    helper->retain();
    helper->startRender();  // no scene
    EXPECT_FALSE(helper->isRendering());

    CCGameScene* offscreen = CCGameScene::create();
    // The scene is checked after the helper has dropped it and after the helper itself is
    // released, so the test needs a reference of its own.
    offscreen->retain();
    helper->setGameScene(offscreen);
    helper->startRender();
    EXPECT_TRUE(helper->isRendering());
    // Rendering puts the off-screen scene on stage although the driver never runs it; taking it
    // away from the helper ends that at once.
    EXPECT_TRUE(offscreen->isRunning());
    helper->setGameScene(nullptr);  // while rendering
    EXPECT_FALSE(offscreen->isRunning());
    // With the scene gone, starting is refused just as it was before one had been set.
    helper->startRender();
    EXPECT_FALSE(helper->isRendering());
    Step();

    helper->setGameScene(offscreen);
    helper->startRender();
    helper->release();  // while rendering: it unschedules and lets the scene leave the stage
    EXPECT_FALSE(offscreen->isRunning());
    Step();  // a timer left behind would reach the freed helper here
    Step();
    offscreen->release();
}

}  // namespace
}  // namespace scenetest

/*
 * Drives push buttons through real touch routing and frame updates and checks their size, tap
 * animation, events and title effects. The fixture replaces the engine clock with a manual one, so
 * a test decides exactly how much time passes between a touch and a check. Touches enter through
 * the router, the button's listener appends event numbers to a shared list, and the tests compare
 * that whole list, so both order and repeats count. Title effects are read back from the button's
 * label.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/BasicActions.h"
#include "eng/Clock.h"
#include "eng/FrameDriver.h"
#include "eng/NineSliceSprite.h"
#include "eng/Node.h"
#include "eng/TouchRouter.h"
#include "render/RenderTestSupport.h"
#include "ui/CCButtonScaleAction.h"
#include "ui/PushButton.h"

namespace {

constexpr uint64_t kFrameMicros = 10000;  // 10 ms frames

// A GL view gives the titles their textures.
class PushButtonTest : public rendertest::GLTest {
protected:
    PushButtonTest() : GLTest(960, 640) {}
    void SetUp() override {
        GLTest::SetUp();
        // The manual clock goes in before the first main loop, so no frame of the test is timed by
        // the real one.
        eng::Clock::set(&clock);
        scene = eng::Scene::create();
        eng::FrameDriver::shared()->runWithScene(scene);
        eng::FrameDriver::shared()->mainLoop();
    }
    void TearDown() override {
        GLTest::TearDown();
        // The clock is a member of the fixture, so the engine must let go of it before the fixture
        // is destroyed. This comes last so that the base class still tears down under the manual
        // clock.
        eng::Clock::set(nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advanceMicros(kFrameMicros);
            eng::FrameDriver::shared()->mainLoop();
        }
    }
    // Window pixels of the default 960 x 640 frame: y counts from the top.
    void touch(void (eng::TouchRouter::*phase)(int, const int*, const float*, const float*), float x, float y) {
        // All phases use the same id, so an end belongs to the touch that began before it.
        const int id = 0;
        // Callers count y from the bottom, as node positions do, and the router from the top: 100
        // becomes 540.
        const float wy = 640 - y;
        (eng::FrameDriver::shared()->getTouchRouter()->*phase)(1, &id, &x, &wy);
    }
    PushButton* button(const std::string& title) {
        PushButton* b = PushButton::create(title, "DejaVuSans", 20);
        b->setPosition(480, 320);
        // The button is centred on (480, 320), the point at which the tests press.
        scene->addChild(b);
        b->setEventListener([this](int event, eng::ControlBase*, eng::Touch*) { events.push_back(event); });
        return b;
    }
    eng::ManualClock clock;
    eng::Scene* scene = nullptr;
    std::vector<int> events;
};

// Margins count on both sides, as 120 adding 240 shows, so the default 16 and 4 are 8 and 2 a
// side. The larger of title plus margins and preferred size wins on each axis separately, and the
// background follows the result.
TEST_F(PushButtonTest, SizeIsTheTitlePlusMarginsOrThePreferredSizeAndTheBackgroundStretches) {
    PushButton* b = button("Attack");
    const eng::Size title = b->getTitleLabel()->getContentSize();
    ASSERT_GT(title.width, 0);
    EXPECT_EQ(b->getContentSize().width, title.width + 16);
    EXPECT_EQ(b->getContentSize().height, title.height + 4);

    eng::NineSliceSprite* background = eng::NineSliceSprite::create();
    b->setBackgroundForState(background, eng::ControlBase::kStateNormal);
    b->setPreferredSize(200, 60);
    EXPECT_EQ(b->getContentSize().width, 200);
    EXPECT_EQ(b->getContentSize().height, 60);
    EXPECT_EQ(background->getContentSize().width, 200);
    EXPECT_EQ(background->getContentSize().height, 60);

    // Wider margins than the preferred size leaves room for win per axis.
    b->setMargins(120, 2, true);
    EXPECT_EQ(b->getContentSize().width, title.width + 240);
    EXPECT_EQ(b->getContentSize().height, 60);
    EXPECT_EQ(background->getContentSize().width, title.width + 240);
}

TEST_F(PushButtonTest, TapShrinksSpringsBackAndSendsTheReleaseFromItsOwnScaleStep) {
    PushButton* b = button("Go");
    touch(&eng::TouchRouter::touchesBegan, 480, 320);
    EXPECT_EQ(events, (std::vector<int>{1}));
    // 11 frames are 110 ms, enough for the shrink to reach 0.9.
    frames(11);
    EXPECT_NEAR(b->getScaleX(), 0.9f, 1e-3);

    touch(&eng::TouchRouter::touchesEnded, 480, 320);
    auto* sequence = dynamic_cast<eng::SequenceAction*>(b->getActionByTag(CCControlSpriteButton::kTouchAnimationTag));
    ASSERT_NE(sequence, nullptr);
    // The first part overshoots to 1.1 and the second settles at 1.0. The second also sends the
    // release, which is why the list still holds only the press until that part stops.
    ASSERT_EQ(sequence->getParts().size(), 2u);
    EXPECT_STREQ(sequence->getParts()[1]->ScriptTypeName(), "CCButtonScaleAction");
    frames(11);
    EXPECT_NEAR(b->getScaleX(), 1.1f, 1e-3);
    EXPECT_EQ(events, (std::vector<int>{1}));
    frames(9);
    EXPECT_NEAR(b->getScaleX(), 1.0f, 0.011);
    EXPECT_EQ(events, (std::vector<int>{1}));
    frames(2);  // the step stops in the frame after it reaches its scale
    EXPECT_NEAR(b->getScaleX(), 1.0f, 1e-3);
    EXPECT_EQ(events, (std::vector<int>{1, 32}));
    // More frames prove that the release is sent once and not repeated.
    frames(20);
    EXPECT_EQ(events, (std::vector<int>{1, 32}));
}

TEST_F(PushButtonTest, ReleaseOutsideStaysAReleaseOutsideWhenPressedAgain) {
    button("Go");
    touch(&eng::TouchRouter::touchesBegan, 480, 320);
    // (700, 100) lies outside the button, so 64 arrives at once instead of 32 after the animation.
    touch(&eng::TouchRouter::touchesEnded, 700, 100);
    frames(5);
    touch(&eng::TouchRouter::touchesBegan, 480, 320);
    EXPECT_EQ(events, (std::vector<int>{1, 64, 1}));
    // A full release animation takes 22 frames in the tap test, so 30 would reveal a late 32 left
    // over from the first touch.
    frames(30);
    EXPECT_EQ(events, (std::vector<int>{1, 64, 1}));
}

TEST_F(PushButtonTest, TitleOutlineAndShadowReachTheLabelOnlyWhenTheyChange) {
    PushButton* b = button("Go");
    eng::TextLabel* label = b->getTitleLabel();
    ASSERT_NE(label->getTexture(), nullptr);
    // The defaults (outline on, no shadow) are not forced onto the title.
    EXPECT_FALSE(label->isStrokeEnabled());
    // The stored value is already true, so the setter sees no change and touches nothing. A real
    // change, such as the colour below, sends the whole outline to the label, with its default
    // size of 1.
    b->setIsTitleStroke(true);
    EXPECT_FALSE(label->isStrokeEnabled()) << "an unchanged value is ignored";

    b->setTitleStrokeColor(eng::Color3B{255, 0, 0});
    EXPECT_TRUE(label->isStrokeEnabled());
    EXPECT_EQ(label->getStrokeColor(), (eng::Color3B{255, 0, 0}));
    EXPECT_EQ(label->getStrokeSize(), 1);
    b->setTitleStrokeSize(3);
    EXPECT_EQ(label->getStrokeSize(), 3);
    // Zero and negative sizes are ignored and the last good size stays.
    for (float bad : {0.0f, -2.0f}) {
        b->setTitleStrokeSize(bad);
        EXPECT_EQ(label->getStrokeSize(), 3) << bad;
    }
    b->setIsTitleStroke(false);
    EXPECT_FALSE(label->isStrokeEnabled());

    b->setIsTitleShadow(true);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowColor(), (eng::Color3B{0, 26, 93}));
    b->setTitleShadoweSize(2);
    b->setTitleShadowOpacity(0.5f);
    b->setTitleShadowColor(eng::Color3B{10, 20, 30});
    EXPECT_EQ(label->getShadowSize(), 2);
    EXPECT_FLOAT_EQ(label->getShadowOpacity(), 0.5f);
    EXPECT_EQ(label->getShadowColor(), (eng::Color3B{10, 20, 30}));
    b->setTitleShadoweSize(-1);
    EXPECT_EQ(label->getShadowSize(), 2);
}

TEST_F(PushButtonTest, SettingsMadeWhileTheTitleIsEmptyReachItOnceItHasText) {
    PushButton* b = button("");
    EXPECT_EQ(b->getTitleLabel()->getTexture(), nullptr);
    b->setIsTitleShadow(true);  // nothing to draw on yet
    // An empty title has no texture, so the setting is only remembered until text arrives.
    EXPECT_FALSE(b->getTitleLabel()->isShadowEnabled());
    b->setTitleForState("Later", eng::ControlBase::kStateNormal);
    EXPECT_TRUE(b->getTitleLabel()->isShadowEnabled());
    EXPECT_FALSE(b->getTitleLabel()->isStrokeEnabled()) << "only what was set applies; the outline default stays off";
}

}  // namespace

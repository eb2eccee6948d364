// The game scene on screen: where its cameras put world points, the groups
// and their draw order, culling counted by the render queue.
#include <gtest/gtest.h>

#include "GameSceneSupport.h"
#include "eng/LookAtCamera.h"

namespace scenetest {
namespace {

using GameSceneTest = FrameTest;

// Eye and centre move together, so the camera keeps looking straight along z. At this distance one
// world unit on the z = 0 plane is one pixel, which the expected positions below rely on.
void MoveCamera(eng::LookAtCamera* camera, float x, float y) {
    camera->setEye(x, y, eng::FrameDriver::kEyeDistance);
    camera->setCenter(x, y, 0);
}

TEST_F(GameSceneTest, APlainSceneKeepsItsBottomLeftOriginAndAGameSceneCentresItsCamera) {
    eng::Scene* plain = eng::Scene::create();
    // The sprite is centred on the frame's bottom-left corner, so only its upper right quarter
    // shows: columns 0 to 7 and rows 632 to 639.
    plain->addChild(SolidSprite(16, 16, kRed, 0, 0));
    Run(plain);
    Frame();
    EXPECT_EQ(Covered(Pixels()), (std::vector<int>{0, 632, 7, 639}));

    CCGameScene* game = CCGameScene::create();
    // The same sprite at the same position now lies around the middle: 480 - 8 = 472 to 487
    // across, 320 - 8 = 312 to 327 down.
    game->addToRenderGroup(SolidSprite(16, 16, kRed, 0, 0), 50, 0, 0);
    Run(game);
    Frame();
    EXPECT_EQ(Covered(Pixels()), (std::vector<int>{472, 312, 487, 327}));

    const float e = driver_->getEyeDistance();
    EXPECT_GT(e, 0);
    const eng::Vec3 eye = game->getCamera()->getEye();
    EXPECT_EQ(eye.x, 0);
    EXPECT_EQ(eye.y, 0);
    EXPECT_EQ(eye.z, e);
    const eng::Vec3 groupEye = game->ensureRenderGroup(100)->getCustomCamera()->getEye();
    EXPECT_EQ(groupEye.z, e);
    // This group belongs to no scene, so its camera's eye distance cannot have come from one.
    CCRenderGroup* fresh = CCRenderGroup::create(7);
    fresh->setUseCustomCamera(true);
    EXPECT_EQ(fresh->getCustomCamera()->getEye().z, e);

    // Cameras nearer and farther than the eye distance still see the z = 0 plane.
    for (float z : {2 * e, e / 2}) {
        // The sprite sits on the camera's axis, so the centre pixel is red whatever size it
        // appears at.
        game->getCamera()->setEye(0, 0, z);
        Frame();
        EXPECT_EQ(At(Pixels(), 480, 320), kRed) << "eye at z " << z;
    }
}

TEST_F(GameSceneTest, GroupsMadeAtConstructionAndOnDemand) {
    CCGameScene* scene = CCGameScene::create();
    for (int id : {11, 30, 40, 90, 98, 100, 102, 108, 110, 112, 118, 120, 122})
        EXPECT_NE(scene->getRenderGroup(id), nullptr) << id;
    // Looking a group up does not create it. This must come before anything is added to 55.
    EXPECT_EQ(scene->getRenderGroup(55), nullptr);
    EXPECT_EQ(scene->ensureRenderGroup(-1), nullptr);
    eng::Node* node = eng::Node::create();
    // Adding to a missing group creates it, with its number as its z order; that is what makes
    // higher groups draw over lower ones.
    scene->addToRenderGroup(node, 55, 0, 0);
    ASSERT_NE(scene->getRenderGroup(55), nullptr);
    EXPECT_EQ(node->getParent(), scene->getRenderGroup(55));
    EXPECT_EQ(scene->getRenderGroup(55)->getZOrder(), 55);
    // Asking again returns the existing group, so nodes already in it are kept.
    EXPECT_EQ(scene->ensureRenderGroup(55), scene->getRenderGroup(55));
    EXPECT_TRUE(scene->getRenderGroup(100)->isUseCustomCamera());
    EXPECT_FALSE(scene->getRenderGroup(55)->isUseCustomCamera());
    // Hides the other groups and leaves 55 as it was.
    scene->setGroupVisibleExcept(55, false);
    EXPECT_FALSE(scene->getRenderGroup(40)->isVisible());
    EXPECT_TRUE(scene->getRenderGroup(55)->isVisible());
}

TEST_F(GameSceneTest, DrawOrderByGroupThenByZOrByArrivalWhereTheGroupDoesNotSort) {
    // Both sprites have the same size and place, so the centre pixel shows whichever was drawn
    // last. The group decides first: z 0 in group 50 beats z 5 in group 40. Within 50 the higher z
    // wins regardless of arrival, while in 30 the later arrival wins even with z 1 against 3.
    struct Case {
        const char* what;
        int firstGroup, firstZ, secondGroup, secondZ;
        Rgba onTop;  // first is red, second blue
    };
    for (const Case& c : {Case{"group 50 over 40", 50, 0, 40, 5, kRed},
                          Case{"group 50 over 40, added the other way", 40, 5, 50, 0, kBlue},
                          Case{"higher z in 50", 50, 3, 50, 1, kRed},
                          Case{"higher z in 50, added first", 50, 1, 50, 3, kBlue},
                          Case{"last added in 30", 30, 3, 30, 1, kBlue},
                          Case{"last added in 30, lower z first", 30, 1, 30, 3, kBlue}}) {
        CCGameScene* scene = CCGameScene::create();
        scene->addToRenderGroup(SolidSprite(32, 32, kRed, 0, 0), c.firstGroup, c.firstZ, 0);
        scene->addToRenderGroup(SolidSprite(32, 32, kBlue, 0, 0), c.secondGroup, c.secondZ, 0);
        Run(scene);
        Frame();
        EXPECT_EQ(At(Pixels(), 480, 320), c.onTop) << c.what;
    }
}

TEST_F(GameSceneTest, AMovedCameraMovesTheVisibleRectangleAndTheWorldButNotFixedGroups) {
    CCGameScene* scene = CCGameScene::create();
    // No frame is run before the checks that follow, so the rectangle and the conversions must
    // reflect the moved camera at once.
    MoveCamera(scene->getCamera(), 1000, 500);
    const Rectangle& visible = scene->getVisibleRect();
    EXPECT_EQ(visible.x, 520);
    EXPECT_EQ(visible.y, 180);
    EXPECT_EQ(visible.width, 960);
    EXPECT_EQ(visible.height, 640);
    // The top-left screen corner is (1000 - 480, 500 + 320), since world y grows upwards.
    const eng::Vec2 corner = scene->screenToWorld(0, 0);
    EXPECT_EQ(corner.x, 520);
    EXPECT_EQ(corner.y, 820);
    // The interface conversion ignores the scene camera: the screen centre stays (0, 0).
    const eng::Vec2 ui = scene->screenToUIWorld(480, 320);
    EXPECT_EQ(ui.x, 0);
    EXPECT_EQ(ui.y, 0);

    struct Case {
        int group;
        float x, y;
    };
    // Each sprite is placed where its group should put it at the screen centre. Groups 50 and 11
    // follow the moved camera, so it stands at (1000, 500); group 100 has its own camera, so it
    // stays at (0, 0).
    for (const Case& c : {Case{50, 1000, 500}, Case{100, 0, 0}, Case{11, 1000, 500}}) {
        CCGameScene* s = CCGameScene::create();
        MoveCamera(s->getCamera(), 1000, 500);
        s->addToRenderGroup(SolidSprite(8, 8, kGreen, c.x, c.y), c.group, 0, 0);
        Run(s);
        Frame();
        EXPECT_EQ(At(Pixels(), 480, 320), kGreen) << "group " << c.group;
    }
}

TEST_F(GameSceneTest, CulledGroupsQueueOnlyWhatTheCameraSees) {
    eng::Texture2D* white = Solid(8, 8, {255, 255, 255, 255});
    struct Case {
        int group, queued;
    };
    // The camera sees x from -480 to 480. Sprite 24 is centred at 480 and its left edge at 476 is
    // still in view; sprite 25 starts at 496 and is out. That leaves 0 to 24, which is 25 sprites.
    // Group 40 does not cull and queues all 1000.
    for (const Case& c : {Case{50, 25}, Case{40, 1000}}) {
        CCGameScene* scene = CCGameScene::create();
        for (int i = 0; i < 1000; ++i) {
            eng::Sprite* sprite = eng::Sprite::createWithTexture(white);
            sprite->setPosition(20.0f * i, 0);
            scene->addToRenderGroup(sprite, c.group, 0, 0);
        }
        Run(scene);
        Frame();
        EXPECT_EQ(QueuedObjects(), c.queued) << "group " << c.group;
    }
}

TEST_F(GameSceneTest, NodesAddedOrMovedIntoViewAreDrawnInThatVeryFrame) {
    CCGameScene* scene = CCGameScene::create();
    Run(scene);
    Frame();
    EXPECT_EQ(QueuedObjects(), 0);

    eng::Sprite* added = SolidSprite(8, 8, kRed, 0, 0);
    scene->addToRenderGroup(added, 50, 0, 0);
    Frame();
    EXPECT_EQ(QueuedObjects(), 1);

    eng::Sprite* far = SolidSprite(8, 8, kGreen, 5000, 0);
    scene->addToRenderGroup(far, 50, 0, 0);
    Frame();
    // x 5000 is far beyond the right edge at 480, so the new sprite is culled and only the first
    // is counted.
    EXPECT_EQ(QueuedObjects(), 1);
    far->setPosition(100, 0);  // as a script's Update would, before the frame is drawn
    Frame();
    EXPECT_EQ(QueuedObjects(), 2);

    // A parent with content of its own carries a child that sticks out of it.
    eng::Sprite* parent = SolidSprite(8, 8, kBlue, 5000, 100);
    parent->addChild(SolidSprite(8, 8, kBlue, 4, 4));
    scene->addToRenderGroup(parent, 50, 0, 0);
    Frame();
    // Parent and child are both out of view, so the count stays at the two sprites from before.
    EXPECT_EQ(QueuedObjects(), 2);
    parent->setPosition(-100, 100);
    Frame();
    // Moving the parent alone brings in two objects: the child's world position has to be
    // refreshed along with it.
    EXPECT_EQ(QueuedObjects(), 4);
    added->setVisible(false);
    Frame();
    // A hidden sprite is not queued even in view; the other three remain.
    EXPECT_EQ(QueuedObjects(), 3);
}

TEST_F(GameSceneTest, CullingStaysRightThroughManyAdditionsAndRemovals) {
    CCGameScene* scene = CCGameScene::create();
    Run(scene);
    eng::Texture2D* white = Solid(8, 8, {255, 255, 255, 255});
    std::vector<eng::Sprite*> live;
    eng::Sprite* last = nullptr;
    for (int i = 0; i < 100000; ++i) {
        last = eng::Sprite::createWithTexture(white);
        // Spreads the sprites over x from -2000 to 1999, so some fall inside the view of -480 to
        // 480 and many outside it.
        last->setPosition(static_cast<float>((i * 37) % 4000) - 2000, 0);
        scene->addToRenderGroup(last, 50, 0, 0);
        // The test's own reference keeps the pointers in live valid after a sprite has left the
        // scene.
        last->retain();
        live.push_back(last);
        if (live.size() > 100) {
            // The oldest sprite leaves once there are more than 100, so the group stays small
            // while 100000 sprites pass through it. Removal comes before release because release
            // may free the sprite.
            live.front()->removeFromParent();
            live.front()->release();
            live.erase(live.begin());
        }
        // Frames are drawn at i = 4999, 9999 and so on, 20 in all, so culling also runs between
        // the changes and not just at the end.
        if (i % 5000 == 4999) Frame();
    }
    // Hides all but the newest, so the counts below depend on that one sprite: 1 at x 0, and 0 at
    // x 3000.
    for (size_t i = 0; i + 1 < live.size(); ++i) live[i]->setVisible(false);
    last->setPosition(0, 0);
    Frame();
    EXPECT_EQ(QueuedObjects(), 1);
    last->setPosition(3000, 0);
    Frame();
    EXPECT_EQ(QueuedObjects(), 0);
    for (eng::Sprite* sprite : live) sprite->release();
}

}  // namespace
}  // namespace scenetest

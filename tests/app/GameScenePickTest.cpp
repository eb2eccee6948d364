// Picking in the game scene: the pixel test and the box switch, the groups
// that are never picked, masks, box queries and the front-to-back order.
#include <gtest/gtest.h>

#include <set>

#include "GameSceneSupport.h"

namespace scenetest {
namespace {

// Each test builds its own scene, queries a screen point or a world box and checks what comes
// back. The camera is never moved here, so in the 960 x 640 frame screen (480, 320) is world (0,
// 0), and world x 16 is queried as screen x 496. HalfSprite gives a picture on which box picking
// and pixel picking disagree, which lets one point tell them apart.
class PickTest : public FrameTest {
protected:
    // 64 x 64, its left half transparent and its right half opaque red.
    static eng::Sprite* HalfSprite() {
        // Qualified because the fixture's own Pixels(), which reads back the frame, hides the free
        // function of that name.
        std::vector<uint8_t> pixels = scenetest::Pixels(64, 64, kRed);
        for (int y = 0; y < 64; ++y) {
            // Only the alpha byte, offset 3 of each 4, is cleared: the left half keeps its red and
            // differs in opacity alone.
            for (int x = 0; x < 32; ++x) pixels[(y * 64 + x) * 4 + 3] = 0;
        }
        return eng::Sprite::createWithTexture(eng::Texture2D::createWithData(pixels.data(), 64, 64, "half.png"));
    }
    // A mask of 0 filters nothing out, so calls that leave it off find nodes whatever their pick
    // mask.
    static std::vector<eng::Node*> Picked(CCGameScene* scene, float x, float y, uint32_t mask = 0) {
        std::vector<eng::Node*> found;
        scene->IntersectQuery(x, y, found, mask);
        return found;
    }
};

TEST_F(PickTest, TransparentPixelsAreMissedUnlessTheSpriteIsPickedByItsBox) {
    CCGameScene* scene = CCGameScene::create();
    eng::Sprite* sprite = HalfSprite();
    scene->addToRenderGroup(sprite, 50, 0, 0);
    EXPECT_EQ(Picked(scene, 496, 320), std::vector<eng::Node*>{sprite});  // world (16, 0): opaque half
    EXPECT_TRUE(Picked(scene, 464, 320).empty());                         // world (-16, 0): transparent half
    EXPECT_TRUE(Picked(scene, 560, 320).empty());                         // outside
    sprite->setPickByBox(true);
    EXPECT_EQ(Picked(scene, 464, 320), std::vector<eng::Node*>{sprite});
    // The box switch has to go off again first, or the flipped picture would be hit on both
    // halves.
    sprite->setPickByBox(false);
    sprite->setFlipX(true);  // the opaque half is now on the left
    EXPECT_EQ(Picked(scene, 464, 320), std::vector<eng::Node*>{sprite});
    EXPECT_TRUE(Picked(scene, 496, 320).empty());
    // With mode 0 the pixels no longer count even though the box switch is off: this point was
    // missed on the transparent half one line earlier and is now a hit.
    eng::FrameDriver::shared()->pixelPickMode = 0;
    EXPECT_EQ(Picked(scene, 496, 320), std::vector<eng::Node*>{sprite});
}

TEST_F(PickTest, GroupsMasksAndVisibility) {
    // 88 and 122 are refused while their outer neighbours 87 and 123 are accepted, which pins both
    // ends of that range; 100 lies between them and 30 is refused on its own. The point is on the
    // opaque half, so a miss can only come from the group.
    for (int group : {30, 88, 100, 122, 87, 123, 50}) {
        CCGameScene* scene = CCGameScene::create();
        eng::Sprite* sprite = HalfSprite();
        scene->addToRenderGroup(sprite, group, 0, 0);
        const bool pickable = group == 87 || group == 123 || group == 50;
        EXPECT_EQ(Picked(scene, 496, 320).size(), pickable ? 1u : 0u) << "group " << group;
    }
    CCGameScene* scene = CCGameScene::create();
    eng::Sprite* sprite = HalfSprite();
    sprite->setPickMask(0x4);
    scene->addToRenderGroup(sprite, 50, 0, 0);
    // One shared bit is enough: 0x4 & 0x6 is 0x4, a hit, while 0x4 & 0x3 is 0, a miss.
    EXPECT_EQ(Picked(scene, 496, 320, 0x6).size(), 1u);
    EXPECT_TRUE(Picked(scene, 496, 320, 0x3).empty());

    std::vector<eng::Node*> boxed;
    // Box queries take world coordinates, not screen ones. The sprite spans -32 to 32 on both
    // axes, so this box encloses it and the next one, starting at 100, is clear of it.
    scene->IntersectQueryByAABB(SweepAndPrune::AABB{{-40, -40, 0}, {40, 40, 0}}, 0, boxed);
    EXPECT_EQ(boxed, std::vector<eng::Node*>{sprite});  // whatever its pixels
    // The vector still holds the sprite from the query before, so finding it empty afterwards also
    // shows that a query replaces the old contents.
    scene->IntersectQueryByAABB(SweepAndPrune::AABB{{100, 100, 0}, {140, 140, 0}}, 0, boxed);
    EXPECT_TRUE(boxed.empty());
    sprite->setVisible(false);
    scene->IntersectQueryByAABB(SweepAndPrune::AABB{{-40, -40, 0}, {40, 40, 0}}, 0, boxed);
    EXPECT_TRUE(boxed.empty());
    EXPECT_TRUE(Picked(scene, 496, 320).empty());
}

TEST_F(PickTest, ContainersPassThePointOnAndInvisibleOrMissedNodesEndTheirSubtree) {
    CCGameScene* scene = CCGameScene::create();
    eng::Node* container = eng::Node::create();  // no content: never picked, never ends the walk
    container->setPosition(200, 0);
    eng::Sprite* child = SolidSprite(16, 16, kRed, 0, 0);
    container->addChild(child);
    scene->addToRenderGroup(container, 50, 0, 0);
    // 680 is 480 + 200, the container's place on screen. The result holds the child alone, without
    // the container it was reached through.
    EXPECT_EQ(Picked(scene, 680, 320), std::vector<eng::Node*>{child});
    container->setVisible(false);
    EXPECT_TRUE(Picked(scene, 680, 320).empty());

    // A child outside its missed parent is not reached.
    eng::Sprite* parent = SolidSprite(8, 8, kRed, -200, 0);
    parent->addChild(SolidSprite(8, 8, kRed, 100, 0));
    scene->addToRenderGroup(parent, 50, 0, 0);
    EXPECT_TRUE(Picked(scene, 480 - 200 + 100 - 4 + 4, 320).empty());
}

TEST_F(PickTest, FrontFirstBySmallerYThenLargerXThenZWithinOneTopLevelNode) {
    CCGameScene* scene = CCGameScene::create();
    eng::Sprite* high = SolidSprite(64, 64, kRed, 0, 10);
    eng::Sprite* low = SolidSprite(64, 64, kRed, 0, -10);
    // lowRight leads low on both keys: its y is smaller by 0.0005 and its x is larger by 5.
    eng::Sprite* lowRight = SolidSprite(64, 64, kRed, 5, -10.0005f);
    scene->addToRenderGroup(high, 50, 0, 0);
    scene->addToRenderGroup(low, 50, 0, 0);
    scene->addToRenderGroup(lowRight, 50, 0, 0);
    // Child positions count from the parent's bottom-left corner. For high that is (0 - 32, 10 -
    // 32) = (-32, -22), so (32, 22) lands on the world origin.
    eng::Sprite* under = SolidSprite(16, 16, kRed, 32, 22);  // world (0, 0) in high's space
    eng::Sprite* over = SolidSprite(16, 16, kRed, 32, 22);
    // These z values rank the children only inside high: over (2) comes before under (1), and high
    // follows its own children. They do not lift either child ahead of low or lowRight.
    high->addChild(under, 1);
    high->addChild(over, 2);
    // Screen (480, 320) is world (0, 0): all five are under it.
    EXPECT_EQ(Picked(scene, 480, 320), (std::vector<eng::Node*>{lowRight, low, over, under, high}));
}

TEST_F(PickTest, ManySpritesWithinTheYToleranceComeBackOnceEach) {
    CCGameScene* scene = CCGameScene::create();
    eng::Texture2D* texture = Solid(64, 64, kRed);
    std::set<eng::Node*> added;
    for (int i = 0; i < 1000; ++i) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
        // The y values run from 0 to 0.0009 and x from 0 to 6, giving at most 77 different
        // positions for 1000 sprites, so the sort meets many exact ties as well as near ones.
        sprite->setPosition(static_cast<float>(i % 7), 0.0009f * static_cast<float>((i * 13) % 11) / 10);
        scene->addToRenderGroup(sprite, 50, 0, 0);
        added.insert(sprite);
    }
    const std::vector<eng::Node*> found = Picked(scene, 480, 320);
    // The count and the set are both needed: equal sets rule out a lost sprite, and the count of
    // 1000 then rules out a repeated one. The order among them is left open.
    EXPECT_EQ(found.size(), 1000u);
    EXPECT_EQ(std::set<eng::Node*>(found.begin(), found.end()), added);
}

}  // namespace
}  // namespace scenetest

// Water effects: neighbour masks and the mask atlas keys of each quarter,
// where the quarters stand, speed and opacity, and effects kept per scene.
#include <gtest/gtest.h>

#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "world/CCWaterEffect.h"

namespace {

// Records what the effect tells each quarter.
struct Told {
    // The -1 start values lie outside the 0 to 255 that SetOpacity can deliver, so a test can
    // write -1 back and see whether another call arrives.
    int opacity = -1;
    float speed = -1;
    WaterMaskUV uv;
};

// Owns a real node, so positions and parents can be checked, and keeps all else it is told in
// told_. The list gets a pointer into this object, so an entry may be read only while its quarter
// lives.
class RecordingQuarter : public IWaterQuarter {
public:
    RecordingQuarter(const WaterQuarterSpec& spec, std::vector<Told*>* all) : node_(eng::Node::create()) {
        // This reference is the recorder's own and is given back in the destructor, so the node
        // does not depend on the autorelease pool or on a parent.
        node_->retain();
        told_.opacity = spec.opacity;
        told_.speed = spec.speedRatio;
        all->push_back(&told_);
        size_ = {spec.width, spec.height};
    }
    // Detaching comes first, while node_ is still held. It is also what brings a group's child
    // count down when a cell's quarters are destroyed.
    ~RecordingQuarter() override {
        node_->removeFromParent();
        node_->release();
    }
    eng::Node* GetNode() override { return node_; }
    void SetMaskUV(const WaterMaskUV& uv) override { told_.uv = uv; }
    void SetOpacity(uint8_t opacity) override { told_.opacity = opacity; }
    void SetSpeedRatio(float ratio) override { told_.speed = ratio; }
    std::pair<int, int> size_;

private:
    eng::Node* node_;
    Told told_;
};

class WaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = CCWaterEffectManager::SharedWaterEffectMgr();
        manager->InitWaterPath("/res/water", "/res/water/mask.png", 64, 64);
        manager->UpdateSenceInfo(2048, 1024);
        // Each quarter made adds one entry to specs and one to told, in the same order. The lambda
        // captures this fixture, so the manager must not call it after the test ends.
        manager->SetQuarterFactory([this](const WaterQuarterSpec& spec) {
            specs.push_back(spec);
            return std::make_unique<RecordingQuarter>(spec, &told);
        });
        scene = CCGameScene::create();
        scene->retain();
    }
    void TearDown() override {
        scene->release();
        // The manager is shared between tests, so purging it keeps one test's effects, paths and
        // factory from reaching the next.
        CCWaterEffectManager::PurgeWaterEffectMgr();
        eng::FrameDriver::destroy();
        eng::AutoreleasePool::current().drain();
    }
    // Looks only at "pond" in the current scene, which must exist. The four keys run clockwise
    // from the top left quarter, and a cell without water gives an empty list.
    std::vector<int> Keys(int x, int y) {
        const UnitElement* cell = manager->GetWaterEffect(scene, "pond")->GetElement(x, y);
        if (!cell) return {};
        return {cell->quarterKey[0], cell->quarterKey[1], cell->quarterKey[2], cell->quarterKey[3]};
    }
    // Returns -1 for a cell without water, because 0 is a real mask: that of a cell with all its
    // neighbours.
    int Mask(int x, int y) {
        const UnitElement* cell = manager->GetWaterEffect(scene, "pond")->GetElement(x, y);
        return cell ? cell->mask : -1;
    }
    CCWaterEffectManager* manager = nullptr;
    CCGameScene* scene = nullptr;
    std::vector<WaterQuarterSpec> specs;
    std::vector<Told*> told;
};

TEST_F(WaterTest, MasksAndQuarterKeysFollowTheNeighbours) {
    CCWaterEffect* pond = manager->CreateWaterEffect(scene, "pond", 1);
    ASSERT_NE(pond, nullptr);
    EXPECT_EQ(pond->AnimationFile(), "/res/water/pond.csprite");
    ASSERT_TRUE(pond->AddElement(3, 4));
    // A set bit marks a missing neighbour, so a lone cell has all eight bits set.
    EXPECT_EQ(Mask(3, 4), 255);
    EXPECT_EQ(Keys(3, 4), (std::vector<int>{1, 2, 8, 4}));
    ASSERT_TRUE(pond->AddElement(4, 4));
    // The new cell to the right clears bit 128 here, 255 - 128 = 127, and this cell clears bit 1
    // in the new one, 255 - 1 = 254.
    EXPECT_EQ(Mask(3, 4), 127);
    // Only the two quarters on the shared side change: top right goes from 2 to 3 and bottom right
    // from 8 to 12.
    EXPECT_EQ(Keys(3, 4), (std::vector<int>{1, 3, 12, 4}));
    EXPECT_EQ(Mask(4, 4), 254);
    EXPECT_FALSE(pond->AddElement(4, 4));
    // Two accepted cells of four quarters each give 8.
    EXPECT_EQ(specs.size(), 8u);  // the refused cell made nothing
    ASSERT_TRUE(pond->DelElement(4, 4));
    EXPECT_EQ(Mask(3, 4), 255);
    EXPECT_EQ(Keys(3, 4), (std::vector<int>{1, 2, 8, 4}));
    EXPECT_FALSE(pond->DelElement(4, 4));

    // A full 3 by 3 block, far enough from (3, 4) not to touch it. Only its centre has all eight
    // neighbours, which gives mask 0 and key 15 in each quarter.
    for (int x = 10; x < 13; ++x)
        for (int y = 10; y < 13; ++y) pond->AddElement(x, y);
    EXPECT_EQ(Mask(11, 11), 0);
    EXPECT_EQ(Keys(11, 11), (std::vector<int>{15, 15, 15, 15}));
    // The corner cell has neighbours only at (11, 10), (10, 11) and (11, 11), so the other five
    // bits stay set.
    EXPECT_EQ(Mask(10, 10), 1 | 2 | 4 | 8 | 16);
    // The quarter's mask rectangle is its key's atlas cell.
    const WaterMaskUV centre = told.back()->uv;  // the last quarter made: (12, 12) bottom-left
    EXPECT_FLOAT_EQ(centre.u0, manager->MaskUVOfKey(Keys(12, 12)[3]).u0);
}

TEST_F(WaterTest, QuartersStandAtTheirCornersInGroup32) {
    CCWaterEffect* pond = manager->CreateWaterEffect(scene, "pond", 1);
    pond->AddElement(3, 4);
    CCRenderGroup* group = scene->getRenderGroup(32);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getChildrenCount(), 4u);
    // Quarter centres of cell (3, 4) with 64 by 64 cells in a scene 1024 high. Rows count down
    // from the top while y grows upwards: x = 3 * 64 + 16 = 208 and y = 1024 - 4 * 64 - 16 = 752,
    // and the other half lies 32 further on.
    const float want[4][2] = {{208, 752}, {240, 752}, {240, 720}, {208, 720}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(group->getChildren()[i]->getPosition().x, want[i][0]) << i;
        EXPECT_EQ(group->getChildren()[i]->getPosition().y, want[i][1]) << i;
    }
    EXPECT_EQ(specs[0].width, 32);
    pond->DelElement(3, 4);
    EXPECT_EQ(group->getChildrenCount(), 0u);
}

TEST_F(WaterTest, TheAtlasQuarterSizesSpeedAndOpacity) {
    const WaterMaskUV uv = manager->GetMaskUV(0, 0, 0, 1);
    // An atlas cell is 0.25 wide and is drawn in by 0.005 on each side, so column 1 runs from
    // 0.255 to 0.495.
    EXPECT_NEAR(uv.u0, 0.255, 1e-6);
    EXPECT_NEAR(uv.v0, 0.005, 1e-6);
    EXPECT_NEAR(uv.u1, 0.495, 1e-6);
    EXPECT_NEAR(uv.v1, 0.245, 1e-6);
    // A key the atlas does not know gets a cell in the last column, here without the 0.005 inset.
    const WaterMaskUV unknown = manager->MaskUVOfKey(99);
    EXPECT_FLOAT_EQ(unknown.u0, 0.75f);
    EXPECT_FLOAT_EQ(unknown.v1, 1);

    // The trailing slash must not double in the animation path. Half of 40 would be 20, but the
    // quarters come out at 32.
    manager->InitWaterPath("/res/water/", "m.png", 40, 40);
    CCWaterEffect* small = manager->CreateWaterEffect(scene, "small", 1);
    EXPECT_EQ(small->QuarterWidth(), 32);
    EXPECT_EQ(small->QuarterHeight(), 32);
    EXPECT_EQ(small->AnimationFile(), "/res/water/small.csprite");

    // Negative speed becomes 0. It is set before there is any cell, so a quarter made later has to
    // pick it up, while the 2 below must reach a quarter that already exists.
    manager->SetWaterSpeedRadio(scene, "small", -1);
    EXPECT_EQ(manager->GetWaterSpeedRatio(scene, "small"), 0);
    small->AddElement(0, 0);
    EXPECT_EQ(told[0]->speed, 0);
    manager->SetWaterSpeedRadio(scene, "small", 2);
    EXPECT_EQ(told[0]->speed, 2);

    struct Case {
        float alpha;
        int opacity;
    };
    // Alpha is held to 0 to 1 and the product is cut, not rounded: 0.5 * 255 = 127.5 gives 127.
    // Each case needs its own effect name, as a scene refuses a second effect of the same name.
    for (const Case& c : {Case{1.5f, 255}, Case{-0.5f, 0}, Case{0.5f, 127}}) {
        CCWaterEffect* effect = manager->CreateWaterEffect(scene, "a" + std::to_string(c.alpha), c.alpha);
        effect->AddElement(0, 0);
        EXPECT_EQ(told.back()->opacity, c.opacity) << c.alpha;
    }
    small->ResetAlpha(0.5f);
    EXPECT_EQ(told[0]->opacity, 127);
    // Overwrites the record, so that a repeated call would show as 127 again.
    told[0]->opacity = -1;
    small->ResetAlpha(0.5000005f);  // within 0.000001: nothing changes
    EXPECT_EQ(told[0]->opacity, -1);
    small->ResetAlpha(2);
    EXPECT_EQ(told[0]->opacity, 255);
}

TEST_F(WaterTest, EffectsBelongToTheirSceneAndDieWithIt) {
    EXPECT_NE(manager->CreateWaterEffect(scene, "pond", 1), nullptr);
    // The name alone decides: a different alpha does not make it a new effect. Another scene may
    // use the same name, as shown below.
    EXPECT_EQ(manager->CreateWaterEffect(scene, "pond", 0.5f), nullptr);
    EXPECT_TRUE(manager->AddWaterElement(scene, "pond", 1, 1));
    EXPECT_FALSE(manager->AddWaterElement(scene, "lake", 1, 1));
    EXPECT_TRUE(manager->IsExistWaterElement(scene, "pond", 1, 1));

    CCGameScene* next = CCGameScene::create();
    EXPECT_NE(manager->CreateWaterEffect(next, "pond", 1), nullptr);
    scene->release();  // the old scene dies: its effects go with it
    scene = CCGameScene::create();
    scene->retain();
    EXPECT_FALSE(manager->IsExistWaterEffect(scene, "pond"));
    EXPECT_TRUE(manager->IsExistWaterEffect(next, "pond"));
    manager->DelWaterEffect(next, "pond");
    EXPECT_FALSE(manager->IsExistWaterEffect(next, "pond"));
    EXPECT_EQ(manager->GetWaterEffect(nullptr, "pond"), nullptr);
}

}  // namespace

// Effects in a game scene: the system in render group 11, each technique in
// the group its offset gives (groups 89-121 through one holder node that takes
// no part in culling), and placed again when the system's group changes.
#include <gtest/gtest.h>

#include <string>

#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"
#include "eng/Clock.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleTechnique.h"

namespace {

// Creates one system with six techniques at different group offsets inside a game scene and checks
// which parent node each technique ends up under. The system starts in group 60, and the expected
// groups follow from adding the offset to that number, wrapping at 256. Offsets of -1, 0 and 1 are
// the exception: they keep the system's own group and shift the sorting position instead. GroupOf
// hides the difference between techniques placed directly in a group and those under a holder.
std::string Technique(int offset) {
    return "<Technique><diff_group_id>" + std::to_string(offset) +
           "</diff_group_id><render type=\"Billboard\"/></Technique>";
}

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Clock::set(&clock_);
        scene_ = CCGameScene::create();
        scene_->retain();
        const std::string xml = "<ParticleSystem>" + Technique(-1) + Technique(0) + Technique(1) + Technique(40) +
                                Technique(40) + Technique(200) + "</ParticleSystem>";
        ASSERT_NE(CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(xml.data(), xml.size(), "five"),
                  nullptr);
        system_ = CCMyParticleSystem::Create("five", scene_);
        ASSERT_NE(system_, nullptr);
        system_->retain();
    }
    void TearDown() override {
        // The system is detached while the scene still exists, and the clock is unset last, before
        // the clock_ member is destroyed.
        system_->removeFromParent();
        system_->release();
        scene_->release();
        eng::AutoreleasePool::current().drain();
        CCParticleDataManager::PurgeParticleDataMgr();
        eng::Clock::set(nullptr);
    }
    // Steps over a holder node, if there is one, to the real group; a technique without a parent
    // gives null.
    eng::Node* GroupOf(int technique) const {
        eng::Node* parent = system_->GetTechnique(technique)->getParent();
        if (parent && parent->getTag() == CCMyParticleSystem::kHolderTag) parent = parent->getParent();
        return parent;
    }

    eng::ManualClock clock_;
    CCGameScene* scene_ = nullptr;
    CCMyParticleSystem* system_ = nullptr;
};

TEST_F(PlacementTest, TechniquesGoToTheGroupsTheirOffsetsGive) {
    EXPECT_EQ(system_->getParent(), scene_->getRenderGroup(CCMyParticleSystem::kSystemRenderGroup));
    ASSERT_EQ(system_->GetRenderGroupID(), 60);
    for (int t : {0, 1, 2}) EXPECT_EQ(system_->GetTechnique(t)->getParent(), scene_->getRenderGroup(60)) << t;
    eng::Node* holder = system_->GetTechnique(3)->getParent();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getTag(), CCMyParticleSystem::kHolderTag);
    EXPECT_EQ(holder->getParent(), scene_->getRenderGroup(100));
    EXPECT_FALSE(holder->isCullEnabled());
    EXPECT_EQ(system_->GetTechnique(4)->getParent(), holder) << "one holder per group";
    // 60 + 200 = 260 is past the last group, so it wraps to 260 - 256 = 4.
    EXPECT_EQ(system_->GetTechnique(5)->getParent(), scene_->getRenderGroup(4));
}

TEST_F(PlacementTest, TechniquesSortByTheSystemPositionShiftedByOffset) {
    system_->setPosition(30, 40);
    // The offset is subtracted from y: at y = 40, offset -1 sorts at 41 and offset 1 at 39.
    const float ys[] = {41, 40, 39};
    for (int t = 0; t < 3; ++t) {
        const eng::Vec2 at = system_->GetTechnique(t)->getPosForZOrder();
        EXPECT_EQ(at.x, 30);
        EXPECT_EQ(at.y, ys[t]) << "offset " << t - 1;
    }
}

TEST_F(PlacementTest, ANewGroupPlacesEveryTechniqueAgain) {
    system_->SetRenderGroupID(95);
    EXPECT_FALSE(system_->isCullEnabled());
    // Group 95 lies in the holder range, so these techniques now have a holder as parent and the
    // comparison has to go through GroupOf.
    for (int t : {0, 1, 2}) EXPECT_EQ(GroupOf(t), scene_->getRenderGroup(95)) << t;
    EXPECT_EQ(GroupOf(3), scene_->getRenderGroup(135));
    // 95 + 200 = 295 wraps to 39, so the offset is applied to the new group and not to the old
    // result.
    EXPECT_EQ(GroupOf(5), scene_->getRenderGroup(39));
}

TEST_F(PlacementTest, DestroyingTheSystemTakesItsTechniquesOut) {
    CCRenderGroup* group = scene_->getRenderGroup(60);
    const size_t before = group->getChildren().size();
    system_->DestroyAllTechniques();
    // Only techniques 0 to 2 sit in group 60; the others are in groups 100 and 4, and the system's
    // own node is elsewhere.
    EXPECT_EQ(group->getChildren().size(), before - 3);
}

}  // namespace

// The developer statistics panel sits in group 120 of a running game scene.
#include <gtest/gtest.h>

#include "AppFlowFixture.h"
#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"

namespace {

TEST_F(AppFlowTest, TheStatisticsPanelJoinsAndLeavesGroup120OfARunningGameScene) {
    LaunchAndStart();
    CCGameScene* scene = CCGameScene::create();
    eng::FrameDriver::shared()->replaceScene(scene);
    Frames(1);
    ASSERT_EQ(eng::FrameDriver::shared()->getRunningScene(), scene);
    CCRenderGroup* group = scene->getRenderGroup(120);
    const size_t before = group->getChildrenCount();
    App()->SendLuaCmd("p");
    EXPECT_TRUE(App()->HasStaticPanel());
    ASSERT_EQ(group->getChildrenCount(), before + 1);
    eng::Node* panel = group->getChildren().back();
    EXPECT_EQ(panel->getChildrenCount(), 3u);  // its grid lines
    App()->SendLuaCmd("p");  // one panel at a time
    EXPECT_EQ(group->getChildrenCount(), before + 1);
    Frames(60);  // redrawn once a second: still three lines
    EXPECT_EQ(panel->getChildrenCount(), 3u);
    App()->SendLuaCmd("cp");
    EXPECT_FALSE(App()->HasStaticPanel());
    EXPECT_EQ(group->getChildrenCount(), before);
    Shutdown();
    EXPECT_EQ(CountMessages("SendLuaCmd p ignored: the running scene is not a game scene"), 0);
}

}  // namespace

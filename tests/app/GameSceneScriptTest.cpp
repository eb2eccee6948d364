// The game scene as scripts reach it: call forms with "." and ":", points as
// two numbers, arrays of picked nodes, and nothing for bad arguments.
#include <gtest/gtest.h>

#include "eng/GLView.h"
#include "script/ScriptTestSupport.h"

namespace {

class GameSceneScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        std::string error;
        view_ = eng::GLView::createHeadless(64, 64, &error);
        ASSERT_NE(view_, nullptr) << error;
    }
    void TearDown() override {
        ScriptTest::TearDown();
        view_.reset();
    }
    std::unique_ptr<eng::GLView> view_;
};

TEST_F(GameSceneScriptTest, ScenesGroupsAndCameras) {
    Run(R"(
        E = FrameDriver.shared():getEyeDistance()
        s = CCGameScene:create()
        s:retain()
        ex, ey, ez = s:getCamera():getEye()
        g55 = s:getRenderGroup(55)
        bad = s:ensureRenderGroup(-1)
        n = Node.create()
        n:setContentSize(10, 10)
        n:setPickMask(4)
        s:addToRenderGroup(n, 55, 0, 0)
        count55 = s:getRenderGroup(55):getChildrenCount()
        cam = LookAtCamera.create()
        cam:setEye(1000, 500, E)
        cam:setCenter(1000, 500, 0)
        s:setCamera(cam)
        vx, vy, vw, vh = s:getVisibleRect()
        wx, wy = s:screenToWorld(0, 0)
        ux, uy = s.screenToUIWorld(s, 480, 320)
        g = CCRenderGroup:create(7)
        g:setUseCustomCamera(true)
        gx, gy, gz = g:getCustomCamera():getEye()
        n:setPosition(1000, 500)
        hits = s:IntersectQueryByAABB(990, 490, 1010, 510, 4)
        misses = s:IntersectQueryByAABB(990, 490, 1010, 510, 3)
        picked = s:IntersectQuery(480, 320, 0)
        sched = FrameDriver.shared():getScheduler()
        helper = CCRenderToTextureHelper:create(32, 32)
        helper:setGameScene(s)
        helper:setUpdateInterval(0.5)
        tex = helper:getTexture2D()
        shown = Sprite:createWithTexture(tex)
        helper:setGameScene(nil)
        noScene = CCGameScene.getRenderGroup(nil, 40)
    )");
    EXPECT_EQ(Eval("E > 0"), "true");
    EXPECT_EQ(Eval("ex .. ',' .. ey .. ',' .. (ez == E and 'E' or ez)"), "0,0,E");
    EXPECT_EQ(Eval("g55 == nil and bad == nil"), "true");
    EXPECT_EQ(Eval("count55"), "1");
    EXPECT_EQ(Eval("vx .. ',' .. vy .. ',' .. vw .. ',' .. vh"), "520,180,960,640");
    EXPECT_EQ(Eval("wx .. ',' .. wy"), "520,820");
    EXPECT_EQ(Eval("ux .. ',' .. uy"), "0,0");
    EXPECT_EQ(Eval("gz == E"), "true");
    EXPECT_EQ(Eval("#hits .. ',' .. #misses .. ',' .. tostring(hits[1] == n)"), "1,0,true");
    EXPECT_EQ(Eval("#picked"), "1");
    EXPECT_EQ(Eval("tolua.type(sched)"), "Scheduler");
    EXPECT_EQ(Eval("tolua.type(tex) .. ',' .. tostring(shown ~= nil)"), "Texture2D,true");
    EXPECT_EQ(Eval("noScene == nil"), "true");
    Run("s:release()");
}

}  // namespace

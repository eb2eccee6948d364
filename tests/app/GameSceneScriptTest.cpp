// The game scene as scripts reach it: call forms with "." and ":", points as
// two numbers, arrays of picked nodes, and nothing for bad arguments.
#include <gtest/gtest.h>

#include "eng/GLView.h"
#include "script/ScriptTestSupport.h"

namespace {

// Runs Lua against the bound scene classes and reads the results back as text. Each test first
// runs one long chunk that stores its results in globals, then Eval turns an expression over those
// globals into a string to compare. The view is only 64 x 64, yet the scenes report a 960 x 640
// visible area, so the expected numbers do not follow the view's size.
class GameSceneScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        std::string error;
        view_ = eng::GLView::createHeadless(64, 64, &error);
        // A fatal failure here skips the test body, so no script runs without a view.
        ASSERT_NE(view_, nullptr) << error;
    }
    void TearDown() override {
        // Scripts are torn down first, while the view still exists, because they may hold textures
        // and other objects made with it.
        ScriptTest::TearDown();
        view_.reset();
    }
    std::unique_ptr<eng::GLView> view_;
};

TEST_F(GameSceneScriptTest, ScenesGroupsAndCameras) {
    // Order matters inside this chunk. Group 55 is looked up before addToRenderGroup creates it,
    // and the camera is replaced before the rectangle, point and pick calls that depend on it.
    // Nothing is declared local, since the Eval calls below run later and could not see it. s is
    // retained because those calls come after this chunk has ended.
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
    // The eye distance is swapped for the letter E when it matches, so the expected string does
    // not depend on how Lua prints that number.
    EXPECT_EQ(Eval("ex .. ',' .. ey .. ',' .. (ez == E and 'E' or ez)"), "0,0,E");
    EXPECT_EQ(Eval("g55 == nil and bad == nil"), "true");
    EXPECT_EQ(Eval("count55"), "1");
    // The camera looks at (1000, 500), so the rectangle starts at 1000 - 480 = 520 and 500 - 320 =
    // 180.
    EXPECT_EQ(Eval("vx .. ',' .. vy .. ',' .. vw .. ',' .. vh"), "520,180,960,640");
    // Screen y runs downwards and world y upwards: the top-left screen corner is 500 + 320 = 820,
    // the top of the visible area.
    EXPECT_EQ(Eval("wx .. ',' .. wy"), "520,820");
    EXPECT_EQ(Eval("ux .. ',' .. uy"), "0,0");
    EXPECT_EQ(Eval("gz == E"), "true");
    // Both queries use the same box around n. Its mask 4 shares a bit with 4 but none with 3. The
    // comparison with n checks that the array holds the very same node.
    EXPECT_EQ(Eval("#hits .. ',' .. #misses .. ',' .. tostring(hits[1] == n)"), "1,0,true");
    EXPECT_EQ(Eval("#picked"), "1");
    EXPECT_EQ(Eval("tolua.type(sched)"), "Scheduler");
    EXPECT_EQ(Eval("tolua.type(tex) .. ',' .. tostring(shown ~= nil)"), "Texture2D,true");
    // A nil in place of the scene gives nil back instead of raising a script error.
    EXPECT_EQ(Eval("noScene == nil"), "true");
    // Balances the s:retain() in the chunk.
    Run("s:release()");
}

}  // namespace

namespace {

TEST_F(GameSceneScriptTest, MapsAndWaterThroughScripts) {
    // The chunk calls the map first and the water manager after it. The AOI callbacks append to
    // seen, so their order can be checked later, and several calls are repeated or given bad
    // values on purpose to record what they return.
    Run(R"(
        s = CCGameScene:create()
        s:retain()
        m = CCMapInstance:create(s, FrameDriver.shared():getScheduler())
        m:retain()
        bad = CCMapInstance:create(s, nil)
        m:SetTileLogicWidth(0)
        lw = m:GetLogicTileWidth()
        seen = {}
        m:SetObjectAOICallback(function(a, b) seen[#seen + 1] = "in " .. a .. "," .. b end,
                               function(a, b) seen[#seen + 1] = "out " .. a .. "," .. b end, nil, nil)
        id = m:CreateObjectInfo(7, 8, 0, 0, 16, 16)
        zone = m:CreateZoneInfo(1, 2, 0, 0, 50, 50)
        m:SceneObjectEnterAOI(id)
        active = m:IsObjectActive(id)
        deleted = m:DelObjectInfo(id)
        again = m:DelObjectInfo(id)
        m:SetUseZoneInfo(false)
        way = m:FindWay(0, 0, 6, 0, 0)
        zi = m:GetZoneInfo(3, 0)
        ex, ey = m:FindStraightEnd(0, 9, 1, 0, 5)
        straight = m:IsStraightLine(2, 2, 2, 2)
        dt = m:DelTile("nosuch")
        w = CCWaterEffectManager:SharedWaterEffectMgr()
        w:InitWaterPath("/res/water", "/res/water/mask.png", 64, 64)
        w:UpdateSenceInfo(1024, 1024)
        made = w:CreateWaterEffect(s, "pond", 1.5)
        twice = w:CreateWaterEffect(s, "pond", 1)
        w:AddWaterElement(s, "pond", 3, 4)
        w:AddWaterElement(s, "pond", 4, 4)
        mask = w:GetElementMask(s, "pond", 3, 4)
        none = w:GetElementMask(s, "pond", 9, 9)
        w:SetWaterSpeedRadio(s, "pond", -1)
        speed = w:GetWaterSpeedRatio(s, "pond")
        u0, v0, u1, v1 = w:GetMaskUV(0, 0, 0, 1)
    )");
    // A logic tile width of 0 is ignored and 32 stays in force; a map without a scheduler is not
    // created.
    EXPECT_EQ(Eval("bad == nil and lw == 32"), "true");
    // Deleting an object that is still active reports it as leaving. The second deletion returns
    // false and adds no further entry.
    EXPECT_EQ(Eval("table.concat(seen, ';')"), "in 7,8;out 7,8");
    EXPECT_EQ(Eval("tostring(active) .. tostring(deleted) .. tostring(again)"), "truetruefalse");
    // The way is a flat list of x, y pairs. With nothing in between, it holds just the start (0,
    // 0) and the end (6, 0).
    EXPECT_EQ(Eval("table.concat(way, ',')"), "0,0,6,0");
    EXPECT_EQ(Eval("zi"), "2");
    // The start tile counts towards the length: 5 tiles from x 0 in direction (1, 0) are 0, 1, 2,
    // 3 and 4.
    EXPECT_EQ(Eval("ex .. ',' .. ey"), "4,9");
    // A point is in a straight line with itself, and deleting an unknown tile name still returns
    // true.
    EXPECT_EQ(Eval("straight and dt"), "true");
    EXPECT_EQ(Eval("tostring(made) .. tostring(twice)"), "truefalse");
    EXPECT_EQ(Eval("mask"), "127");
    // A negative speed is held at 0, and a cell without a water element gives nil.
    EXPECT_EQ(Eval("none == nil and speed == 0"), "true");
    // The cell spans 0.25 to 0.5 across and 0 to 0.25 down, drawn in by 0.005 on each side: 0.25 +
    // 0.005 = 0.255 and 0.5 - 0.005 = 0.495.
    EXPECT_EQ(Eval("string.format('%.3f %.3f %.3f %.3f', u0, v0, u1, v1)"), "0.255 0.005 0.495 0.245");
    Run("m:ClearAllTile() m:release() s:release()");
}

}  // namespace

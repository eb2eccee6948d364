// Effects in node trees without a scene, drawn through the system node with
// force-draw: placed as sprites at the same position are, under the plain
// scene's view, with depth test and depth writes switched off first.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene/CCGameScene.h"
#include "eng/FrameDriver.h"
#include "eng/LookAtCamera.h"
#include "eng/MatrixStack.h"
#include "eng/Node.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleTechnique.h"
#include "particle/renderers/BillboardRenderer.h"
#include "render/LoaderGLTest.h"
#include "render/RecordingGLBackend.h"
#include "render/RenderContext.h"

namespace {

// Compares the vertices that reach the render queue with positions worked out from the projection,
// view and world matrices, for one effect drawn in two ways. One fixture hangs the system under a
// plain node and records GL calls, the other places it in a game scene with a camera; both share
// the template, the projection and the vertex capture of their base. The particle does not move
// and lives for 100 seconds, so after the single update in SetUp its position stays fixed for the
// comparison. Queued vertices are already projected, so they can be checked against a full matrix
// product.
const char* kGlow =
    "<ParticleSystem><Technique><particle_quota>4</particle_quota><default_width>8</default_width>"
    "<default_height>8</default_height><render type=\"Billboard\"/><Emitter type=\"Point\">"
    "<force_emit>true</force_emit><emission_rate>1</emission_rate><velocity>fixed:0</velocity>"
    "<time_to_live>fixed:100</time_to_live></Emitter></Technique></ParticleSystem>";

// A 960 x 640 design with its centred projection and the "glow" template.
class EffectDrawingTest : public rendertest::LoaderGLTest {
protected:
    void SetUp() override {
        LoaderGLTest::SetUp();
        view_->setDesignResolutionSize(960, 640, 0);
        eng::MatrixStack::reset();
        // Tests pass the top of this stack to visit and build the same projection again for the
        // expected values, so the two must stay equal.
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho({960, 640}));
        const std::string xml = kGlow;
        ASSERT_NE(CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(xml.data(), xml.size(), "glow"),
                  nullptr);
    }
    // Adds one entry per queued draw, so the size of queued_ counts draws. Tests that visit more
    // than once must clear it or reckon with the running total.
    void OnQueued(RenderObject&, const RenderObjectState& s) override {
        const auto* v = static_cast<const eng::V3F_C4B_T2F*>(s.vertexData);
        queued_.push_back(std::vector<eng::V3F_C4B_T2F>(v, v + s.vertexCount));
    }
    std::vector<std::vector<eng::V3F_C4B_T2F>> queued_;
};

class SystemNodeDrawingTest : public EffectDrawingTest {
protected:
    void SetUp() override {
        EffectDrawingTest::SetUp();
        system_ = CCMyParticleSystem::Create("glow", nullptr);
        system_->retain();
        holder_ = eng::Node::create();
        holder_->retain();
        holder_->setPosition(100, 50);
        // The node is moved to (100, 50) while the system keeps its own position, so a draw that
        // ignored its ancestors would miss the expected place.
        system_->AddToCustomCCNode(holder_);
        system_->SetForceDrawFromPs(true);
        auto* billboards = static_cast<CCBillboardParticleRenderer*>(system_->GetTechnique(0)->GetRender());
        // The template names no texture, so one is set on the render buffer by hand.
        billboards->GetRenderBuffer()->setTexture(0, texture_, Rectangle{0, 0, 1, 1});
        // Emits the particle that the tests look at; without this step there would be nothing to
        // draw.
        system_->update(0.1f);
        context_ = RenderContext::Instance();
        // The recorder goes in last, which keeps the rest of the set-up out of its log.
        context_->setBackend(&gl_);
    }
    void TearDown() override {
        // The context holds a pointer to gl_, a member of this fixture, so it is detached before
        // anything else is taken down.
        context_->setBackend(nullptr);
        system_->removeFromParent();
        system_->release();
        holder_->release();
        CCParticleDataManager::PurgeParticleDataMgr();
        EffectDrawingTest::TearDown();
    }
    void OnQueued(RenderObject& o, const RenderObjectState& s) override {
        EffectDrawingTest::OnQueued(o, s);
        // Remembers how many GL calls had been made when the latest draw was queued, which
        // separates state set before the draw from state set after it.
        callsAtQueue_ = gl_.calls().size();
    }
    void Visit() { holder_->visit(eng::MatrixStack::top(eng::MatrixMode::Projection)); }

    RecordingGLBackend gl_;
    RenderContext* context_ = nullptr;
    CCMyParticleSystem* system_ = nullptr;
    eng::Node* holder_ = nullptr;
    size_t callsAtQueue_ = 0;
};

TEST_F(SystemNodeDrawingTest, DrawsWhereASpriteAtTheSamePositionWould) {
    ASSERT_GT(system_->GetTechnique(0)->GetActiveCount(), 0);
    Visit();
    ASSERT_EQ(queued_.size(), 1u);
    // The first corner of a centred billboard, in the technique's space at the node's position.
    const CCParticleTechnique* t = system_->GetTechnique(0);
    const CCParticle* p = t->ActiveParticles().Front();
    ASSERT_TRUE(t->IsLocalSpace());
    EXPECT_FLOAT_EQ(t->GetWorldTransform().m[12], 100);
    EXPECT_FLOAT_EQ(t->GetWorldTransform().m[13], 50);
    // Translating by the corner and reading m[12] and m[13] gives the projected corner. The corner
    // is half a size from the particle's centre: with a size of 8, a particle at local (0, 0) has
    // it at (4, 4), which the world transform moves to (104, 54).
    const eng::Mat4 mvp = eng::MatrixStack::centredOrtho({960, 640}) * eng::MatrixStack::bottomLeftView({960, 640}) *
                          t->GetWorldTransform() *
                          eng::Mat4::translation(p->position.x + p->width / 2, p->position.y + p->height / 2);
    EXPECT_NEAR(queued_[0][0].x, mvp.m[12], 1e-5);
    EXPECT_NEAR(queued_[0][0].y, mvp.m[13], 1e-5);
}

TEST_F(SystemNodeDrawingTest, DepthIsSwitchedOffBeforeTheTechniqueDraws) {
    Visit();
    ASSERT_EQ(queued_.size(), 1u);
    bool depthTestOff = false, depthWritesOff = false;
    // Looking only at calls made before the draw was queued proves the order; depth switched off
    // later would not count.
    for (size_t i = 0; i < callsAtQueue_; ++i) {
        const GLCall& c = gl_.calls()[i];
        if (c.op == "glDisable" && c.args == std::vector<int64_t>{GL_DEPTH_TEST}) depthTestOff = true;
        if (c.op == "glDepthMask" && c.args == std::vector<int64_t>{0}) depthWritesOff = true;
    }
    EXPECT_TRUE(depthTestOff);
    EXPECT_TRUE(depthWritesOff);
    // Queued draws reach GL only when the queue is flushed, so the check for depth being switched
    // on again has to wait until then.
    RenderQueue::Instance()->flushTasks();
    for (const GLCall& c : gl_.calls()) {
        EXPECT_FALSE(c.op == "glEnable" && c.args == std::vector<int64_t>{GL_DEPTH_TEST});
        EXPECT_FALSE(c.op == "glDepthMask" && c.args == std::vector<int64_t>{1});
    }
}

// The list of draws is never cleared between the visits, so the final count of one also confirms
// that the earlier visits added nothing.
TEST_F(SystemNodeDrawingTest, HiddenOrUnforcedSystemsDrawNothingThroughTheNode) {
    holder_->setVisible(false);
    Visit();
    EXPECT_TRUE(queued_.empty()) << "an invisible ancestor";
    holder_->setVisible(true);
    system_->SetForceDrawFromPs(false);
    Visit();
    EXPECT_TRUE(queued_.empty()) << "drawn through the scene instead";
    // Force-draw is still off at this point, so the group number alone brings the effect back to
    // the node path.
    system_->SetRenderGroupID(100);
    Visit();
    EXPECT_EQ(queued_.size(), 1u) << "groups 88-122 draw through the node";
}

// The same effect made for a game scene draws from its render group under the
// scene camera's view.
class GameScenePathTest : public EffectDrawingTest {
protected:
    void SetUp() override {
        EffectDrawingTest::SetUp();
        scene_ = CCGameScene::create();
        scene_->retain();
        // Eye and centre share x and y, so the camera looks straight along z at the point where
        // the system is placed below.
        scene_->getCamera()->setEye(1000, 500, eng::FrameDriver::kEyeDistance);
        scene_->getCamera()->setCenter(1000, 500, 0);
        system_ = CCMyParticleSystem::Create("glow", scene_);
        system_->retain();
        system_->setPosition(1000, 500);
        system_->SetRenderGroupID(50);
        auto* billboards = static_cast<CCBillboardParticleRenderer*>(system_->GetTechnique(0)->GetRender());
        billboards->GetRenderBuffer()->setTexture(0, texture_, Rectangle{0, 0, 1, 1});
        system_->update(0.1f);
    }
    void TearDown() override {
        // The system leaves the scene and is released before the scene itself goes.
        system_->removeFromParent();
        system_->release();
        scene_->release();
        CCParticleDataManager::PurgeParticleDataMgr();
        EffectDrawingTest::TearDown();
    }

    CCGameScene* scene_ = nullptr;
    CCMyParticleSystem* system_ = nullptr;
};

TEST_F(GameScenePathTest, DrawsThroughItsGroupUnderTheSceneCamera) {
    scene_->visit(eng::MatrixStack::top(eng::MatrixMode::Projection));
    ASSERT_EQ(queued_.size(), 1u) << "drawn once, from group 50 and not through the system node";
    const CCParticleTechnique* t = system_->GetTechnique(0);
    const CCParticle* p = t->ActiveParticles().Front();
    // This is the product used for the plain node, with the camera's view matrix in place of the
    // bottom-left view.
    const eng::Mat4 mvp = eng::MatrixStack::centredOrtho({960, 640}) * scene_->getCamera()->viewMatrix() *
                          t->GetWorldTransform() *
                          eng::Mat4::translation(p->position.x + p->width / 2, p->position.y + p->height / 2);
    EXPECT_NEAR(queued_[0][0].x, mvp.m[12], 1e-4);
    EXPECT_NEAR(queued_[0][0].y, mvp.m[13], 1e-4);
    // The system's world position sits under the camera: the frame's centre.
    EXPECT_NEAR(queued_[0][0].x, (p->position.x + p->width / 2) / 480, 1e-3);
    // The camera cancels the system's (1000, 500), leaving only the local corner over half the
    // design size of 960 x 640. A corner 4 units up is at 4 / 320 = 0.0125 of the half height.
    EXPECT_NEAR(queued_[0][0].y, (p->position.y + p->height / 2) / 320, 1e-3);

    // Off screen: culled by its bound, and drawn in the very frame the camera arrives.
    queued_.clear();
    // This is 2000 units from the camera, far beyond the half width of 480, so the effect lies
    // wholly outside the view.
    system_->setPosition(3000, 500);
    system_->update(0.01f);
    scene_->visit(eng::MatrixStack::top(eng::MatrixMode::Projection));
    EXPECT_TRUE(queued_.empty()) << "culled";
    // Only the camera moves, with no update of the system in between, so the result of the last
    // culling must not be reused.
    scene_->getCamera()->setEye(3000, 500, eng::FrameDriver::kEyeDistance);
    scene_->getCamera()->setCenter(3000, 500, 0);
    scene_->visit(eng::MatrixStack::top(eng::MatrixMode::Projection));
    EXPECT_EQ(queued_.size(), 1u) << "the camera moved to it";

    queued_.clear();
    // The system now draws through its own node, and the count staying at one shows that its
    // techniques no longer draw from group 50 as well.
    system_->SetForceDrawFromPs(true);
    scene_->visit(eng::MatrixStack::top(eng::MatrixMode::Projection));
    EXPECT_EQ(queued_.size(), 1u) << "force-draw: through the system node in group 11 only";
}

}  // namespace

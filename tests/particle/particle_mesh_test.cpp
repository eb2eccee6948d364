// Mesh particles: one entity per quota unit with the renderer's mesh,
// texture, material and wrap modes, sized, tinted and scrolled by its
// particle, seen through the render queue's observer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "eng/MatrixStack.h"
#include "particle/MyParticleSystem.h"
#include "particle/Particle.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"
#include "particle/renderers/EntityRenderer.h"
#include "render/LoaderGLTest.h"
#include "render/MeshFixtures.h"
#include "render/mesh/CCEnt3D.h"
#include "render/mesh/CCMesh.h"
#include "render/mesh/CCMeshManager.h"
#include "sprite/CCResCspriteManager.h"

namespace {

// Drives the entity renderer by hand, without emitters: SetUp configures it through attributes,
// the quota creates its entities, and the tests pass it their own particle list. Mesh and skeleton
// files are answered from memory by Serve, and Textured supplies the texture, since an entity
// needs both before it can be drawn. Each draw that reaches the render queue comes back through
// OnQueued, which keeps the x coordinates and first colour for the assertions.
class MeshParticleTest : public rendertest::LoaderGLTest {
protected:
    void SetUp() override {
        LoaderGLTest::SetUp();
        eng::MatrixStack::reset();
        CCParticleDataManager::SharedParticleDataMgr()->SetMeshRootPath("res/model");
        CCParticleDataManager::SharedParticleDataMgr()->SetTextureRootPath("res/effect/texture");
        system_ = CCMyParticleSystem::New("m");
        technique_ = system_->CreateTechnique();
        // Defaults of 64 make a particle of 64 units scale its mesh by 1, so sizes in the tests
        // read as multiples of 64.
        technique_->SetAttribute("default_width", "64");
        technique_->SetAttribute("default_height", "64");
        technique_->SetAttribute("default_depth", "64");
        renderer_ = static_cast<CCEntityParticleRenderer*>(technique_->CreateRender("Entity"));
        renderer_->SetAttribute("mesh_name", "quad.mesh");
        renderer_->SetAttribute("u_cycle", "false");
        renderer_->SetAttribute("mat_type", "1");
        renderer_->SetAttribute("texture_name", "fire.csprite");
    }
    void TearDown() override {
        system_->release();
        // The data manager is shared and is not purged here, so the root paths are cleared to keep
        // them from leaking into later tests.
        CCParticleDataManager::SharedParticleDataMgr()->SetMeshRootPath("");
        CCParticleDataManager::SharedParticleDataMgr()->SetTextureRootPath("");
        LoaderGLTest::TearDown();
    }
    void OnQueued(RenderObject&, const RenderObjectState& s) override {
        std::vector<float> xs;
        for (int v = 0; v < s.vertexCount; ++v) {
            float x;
            // Vertices are 24 bytes apart with x as their first float. Copying the values out lets
            // the tests look at them after the draw, without relying on the queue's buffer staying
            // alive.
            std::memcpy(&x, static_cast<const uint8_t*>(s.vertexData) + v * 24, 4);
            xs.push_back(x);
        }
        // The four colour bytes follow the three position floats, at offset 12. Only the first
        // vertex is sampled, which is enough because a particle tints its whole entity.
        const auto* colour = static_cast<const uint8_t*>(s.vertexData) + 12;
        queued_.push_back({xs, {colour[0], colour[1], colour[2], colour[3]}});
    }
    void ReleaseManagers() override {
        if (CCMeshManager* m = CCMeshManager::Existing()) m->release();
        if (CCSkeleton3DManager* m = CCSkeleton3DManager::Existing()) m->release();
        if (CCResCspriteManager* m = CCResCspriteManager::Existing()) m->release();
    }

    // Answers the first request that still has a listener and whose path contains the given text,
    // then updates both managers so that the loaded data is taken up before the next draw. It
    // returns at once, so the loop does not go on over the request list after Complete has run.
    // Without a match the test fails but carries on.
    void Serve(const std::string& path, const meshtest::Bytes& bytes) {
        for (auto& r : loader_.requests)
            if (r.path.find(path) != std::string::npos && r.listener) {
                loader_.Complete(r.id, RES_LOAD_SUCCESS, std::string(bytes.begin(), bytes.end()));
                CCMeshManager::sharedCCMeshManger()->update(0);
                CCSkeleton3DManager::sharedCCSkeletonManger()->update(0);
                return;
            }
        ADD_FAILURE() << "no live request for " << path;
    }
    // Sets the texture on the entities directly instead of serving the sprite file. It reaches
    // only entities that exist, so the quota has to be set first.
    void Textured() {
        for (int i = 0; i < renderer_->GetEntityCount(); ++i)
            renderer_->GetEntity(i)->setTexture(0, texture_, Rectangle{0, 0, 1, 1});
    }
    CCParticle* Add(float x, float width) {
        // The list keeps raw pointers, so each particle gets its own allocation; growth of the
        // vector then moves the owning pointers and not the particles.
        particles_.push_back(std::make_unique<CCParticle>());
        CCParticle* p = particles_.back().get();
        p->position = {x, 0, 0};
        p->width = width;
        p->height = p->depth = 64;
        p->colour = {1, 0.5f, 0.25f, 1};
        list_.PushBack(p);
        return p;
    }

    struct Queued {
        std::vector<float> xs;
        std::vector<int> colour;
    };
    CCMyParticleSystem* system_ = nullptr;
    CCParticleTechnique* technique_ = nullptr;
    CCEntityParticleRenderer* renderer_ = nullptr;
    std::vector<std::unique_ptr<CCParticle>> particles_;
    CCParticleList list_;
    std::vector<Queued> queued_;
};

TEST_F(MeshParticleTest, QuotaMakesConfiguredEntities) {
    technique_->SetVisualParticleQuota(3);
    ASSERT_EQ(renderer_->GetEntityCount(), 3);
    for (int i = 0; i < 3; ++i) {
        CCEnt3D* e = renderer_->GetEntity(i);
        EXPECT_EQ(e->GetMeshPath(), "res/model/quad.mesh");
        EXPECT_EQ(e->GetMaterialTexturePath(), "res/effect/texture/fire.csprite");
        EXPECT_EQ(e->textureBlendMode(), (BlendModeFunc{0x0302, 1}));
        // SetUp switched off u_cycle alone, so the s and t modes differ.
        EXPECT_EQ(e->textureAddressMode(), (TexAddressMode{0x812F, 0x2901})) << "u_cycle false clamps s";
    }
    std::string axis;
    renderer_->SetAttribute("entity_axis", "0 0 0");
    renderer_->GetAttributeText("entity_axis", axis);
    // A zero vector gives no direction to turn about, so the renderer replaces it with the unit Y
    // axis, and reading the attribute returns the replacement.
    EXPECT_EQ(axis, CCParticleHelper::FormatVec3(CCVec3{0, 1, 0}));
}

TEST_F(MeshParticleTest, ParticlesSizeAndTintTheirEntities) {
    technique_->SetVisualParticleQuota(2);
    Add(0, 64);
    Add(100, 128);
    renderer_->Draw(list_);
    EXPECT_TRUE(queued_.empty()) << "nothing before the mesh loads";
    // The draw above comes before any mesh data and the next one before any texture; both must
    // queue nothing, so the two entries counted later come from the third draw alone.
    Serve("quad.mesh", meshtest::MeshFile(meshtest::Quad()));
    renderer_->Draw(list_);
    EXPECT_TRUE(queued_.empty()) << "nothing before the first entity has a texture";
    Textured();
    renderer_->Draw(list_);
    ASSERT_EQ(queued_.size(), 2u);
    // The distance between the first two vertices measures the drawn width without depending on
    // where the particle stands.
    auto span = [](const Queued& q) { return q.xs[1] - q.xs[0]; };
    EXPECT_NEAR(span(queued_[1]), 2 * span(queued_[0]), 1e-5) << "width 128 over a default of 64";
    // The quad's first corner lies at x = -1, so a scale of 128 / 64 = 2 puts it 2 units to the
    // left of the particle at 100.
    EXPECT_NEAR(queued_[1].xs[0], 100 - 2, 1e-4);
    // Channels are truncated and not rounded: 0.5 x 255 = 127.5 gives 127, and 0.25 x 255 = 63.75
    // gives 63.
    EXPECT_EQ(queued_[0].colour, (std::vector<int>{255, 127, 63, 255}));
}

TEST_F(MeshParticleTest, ScrollAddsToTheOffsetAndExpiryResetsIt) {
    renderer_->SetAttribute("scroll_u", "fixed:0.5");
    renderer_->SetAttribute("offset_u", "0.25");
    technique_->SetVisualParticleQuota(1);
    Serve("quad.mesh", meshtest::MeshFile(meshtest::Quad()));
    Textured();
    CCParticle* p = Add(0, 64);
    renderer_->Draw(list_);
    // The slot is assigned by Draw, so the entity can be looked up only after the particle has
    // been drawn once.
    CCEnt3D* e = renderer_->GetEntity(p->rendererSlot);
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < 4; ++i) renderer_->UpdateParticleSystem(list_, 0.5f);
    // Four steps of 0.5 s are 2 s, which at 0.5 per second adds 1 to the starting 0.25. The sum of
    // 1.25 is not wrapped back into the range 0 to 1.
    EXPECT_FLOAT_EQ(e->GetOffsetU(), 0.25f + 0.5f * 2);
    renderer_->ParticleExpired(p);
    EXPECT_EQ(p->rendererSlot, -1);
    // Expiry puts the offset back to 0, not to the configured 0.25.
    EXPECT_FLOAT_EQ(e->GetOffsetU(), 0);
}

TEST_F(MeshParticleTest, ActionPlaysOnceASkinnedMeshLoads) {
    renderer_->SetAttribute("anim_loop", "true");
    technique_->SetVisualParticleQuota(2);
    meshtest::MeshSpec spec = meshtest::Quad();
    // The link names the skeleton, so its request can be answered only once the mesh file has been
    // served and read; the two Serve calls below depend on that order.
    spec.link = "hero.skeleton";
    Serve("quad.mesh", meshtest::MeshFile(spec));
    Serve("hero.skeleton", meshtest::SkeletonFile({{0}}, {{"action", 1, {{0, {{0, 0, 0, 0}}}}}}));
    Textured();
    Add(0, 64);
    renderer_->Draw(list_);
    // Only one particle was added, yet both entities are checked: the action starts on entities
    // that show no particle as well.
    for (int i = 0; i < 2; ++i) {
        CCAnimationStateSet* set = renderer_->GetEntity(i)->GetAnimationStateSet();
        ASSERT_NE(set, nullptr);
        CCAnimationState* state = set->getAnimationState("action");
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->getEnabled() && state->getLoop()) << "entity " << i;
    }
}

}  // namespace

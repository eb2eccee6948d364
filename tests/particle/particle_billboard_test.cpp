// Billboards through the render buffer, seen by the render queue's observer:
// clip-space corners, texture coordinates and colours, the quad index
// pattern, origins, quota limits, materials and the texture's load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "eng/MatrixStack.h"
#include "particle/Particle.h"
#include "particle/ParticleDataManager.h"
#include "particle/renderers/BillboardRenderer.h"
#include "particle/renderers/ParticleRenderBuffer.h"
#include "render/RenderQueue.h"
#include "render/LoaderGLTest.h"
#include "render/ShaderRegistry.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"
#include "sprite/CCResCspriteManager.h"

namespace {


// Draws particles through CCBillboardParticleRenderer and checks the quads that arrive at the
// render queue. A test usually takes a textured renderer with a quota from Renderer, places
// particles with Add and calls Draw on the shared list; OnQueued then copies the submitted state
// into queued_, which the assertions read. queued_ grows for the length of a test, so loops that
// expect one entry per draw clear it first. Clip computes expected corners from the matrices in
// force when it is called, so these must be the ones Draw used.
struct Queued {
    std::vector<eng::V3F_C4B_T2F> vertices;
    std::vector<uint16_t> indices;
    eng::GLProgram* shader = nullptr;
    BlendModeFunc blend;
    int floatUniforms = 0;
    std::string key;
    float value = 0;
};

class BillboardTest : public rendertest::LoaderGLTest {
protected:
    void SetUp() override {
        LoaderGLTest::SetUp();
        // A plain scene of 960 x 640 design points, drawn from its bottom-left.
        eng::MatrixStack::reset();
        // Loaded after the base SetUp and the reset, so these are the matrices left in force for
        // both Draw and Clip.
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho({960, 640}));
        eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::MatrixStack::bottomLeftView({960, 640}));
    }
    void TearDown() override {
        // The fixture's members are destroyed after TearDown returns, so without this reset the
        // renderer would outlive the base class's cleanup, and its render buffer still has a
        // sprite load to cancel when it dies.
        renderer_.reset();
        LoaderGLTest::TearDown();
    }
    // Copies vertices and indices out of the state's raw pointers, so the assertions made after
    // Draw don't depend on how long those buffers live.
    void OnQueued(RenderObject& o, const RenderObjectState& s) override {
        Queued q;
        const auto* v = static_cast<const eng::V3F_C4B_T2F*>(s.vertexData);
        q.vertices.assign(v, v + s.vertexCount);
        // primitiveCount counts quads here, six indices to a quad: one billboard gives 6 indices
        // beside its 4 vertices.
        q.indices.assign(s.indexData, s.indexData + s.primitiveCount * 6);
        q.shader = s.shader;
        q.blend = s.blend;
        q.floatUniforms = s.floatUniformCount;
        // Key and value are read when the draw carries a float uniform; otherwise they keep the
        // defaults, an empty key and 0.
        if (s.floatUniformCount) q.key = o.getFloatUniformKey1(), q.value = o.getFloatUniformValue1();
        queued_.push_back(q);
    }
    void ReleaseManagers() override {
        // Existing may give null, as in a test that never made a sprite manager, hence the check
        // before release.
        if (CCResCspriteManager* m = CCResCspriteManager::Existing()) m->release();
    }

    // Replaces the fixture's renderer, so a pointer from an earlier call dangles afterwards. The
    // full 0..1 texture rectangle is what makes the expected texture coordinates plain zeros and
    // ones.
    CCBillboardParticleRenderer* Renderer(int quota) {
        renderer_ = std::make_unique<CCBillboardParticleRenderer>();
        renderer_->NotifyParticleQuota(quota);
        renderer_->GetRenderBuffer()->setTexture(0, texture_, Rectangle{0, 0, 1, 1});
        return renderer_.get();
    }
    CCParticle* Add(float x, float y, float size = 8) {
        // Held by unique_ptr so that the address put into list_ stays valid when the vector grows.
        particles_.push_back(std::make_unique<CCParticle>());
        CCParticle* p = particles_.back().get();
        p->position = {x, y, 0};
        p->width = p->height = size;
        p->colour = {1, 0.5f, 0, 1};
        list_.PushBack(p);
        return p;
    }
    // x, y, z of P x MV x (x, y, z, 1) under the plain scene's matrices.
    static CCVec3 Clip(float x, float y, float z = 0) {
        const eng::Mat4 m = eng::MatrixStack::currentMVP();
        return TransformPoint(m, CCVec3{x, y, z});
    }

    std::unique_ptr<CCBillboardParticleRenderer> renderer_;
    std::vector<std::unique_ptr<CCParticle>> particles_;
    // Holds raw pointers to what particles_ owns; whoever clears particles_ must also replace this
    // list before the next Draw.
    CCParticleList list_;
    std::vector<Queued> queued_;
};

// Positions get a small tolerance because they went through a matrix product; texture coordinates
// must match to within float rounding.
void ExpectCorner(const eng::V3F_C4B_T2F& v, const CCVec3& p, float u, float t) {
    EXPECT_NEAR(v.x, p.x, 1e-5);
    EXPECT_NEAR(v.y, p.y, 1e-5);
    EXPECT_NEAR(v.z, p.z, 1e-5);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, t);
}

TEST_F(BillboardTest, PointBillboardQueuesClipSpaceCorners) {
    CCBillboardParticleRenderer* r = Renderer(4);
    Add(10, 20);
    r->Draw(list_);
    ASSERT_EQ(queued_.size(), 1u);
    const Queued& q = queued_[0];
    ASSERT_EQ(q.vertices.size(), 4u);
    // The point axes are (-1, 0) and (0, -1), so the first corner, at -4 along both, lands at (10
    // + 4, 20 + 4) = (14, 24). Its u is 1 and its v is 0, which keeps the picture unmirrored with
    // its top at the larger y.
    ExpectCorner(q.vertices[0], Clip(14, 24), 1, 0);
    ExpectCorner(q.vertices[1], Clip(6, 24), 0, 0);
    ExpectCorner(q.vertices[2], Clip(6, 16), 0, 1);
    ExpectCorner(q.vertices[3], Clip(14, 16), 1, 1);
    for (const auto& v : q.vertices) {
        // The green of 0.5 becomes 0.5 x 255 = 127.5 and is cut to 127, not rounded up to 128.
        EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.a}), (std::vector<int>{255, 127, 0, 255}));
    }
    // Two triangles that share the diagonal between corners 1 and 3.
    EXPECT_EQ(q.indices, (std::vector<uint16_t>{0, 1, 3, 3, 2, 1}));
}

// Each type's axes under a camera that turns and moves, with identity
// matrices so the queued corners are the model-space ones.
TEST_F(BillboardTest, TypesTakeTheirAxesFromTheCamera) {
    eng::MatrixStack::reset();
    // The translation must not show in the result: the expected axes below use just the camera's
    // three direction vectors.
    const eng::Mat4 camera = eng::Mat4::translation(5, -7, 3) * eng::Mat4::rotationAxis(0.3f, 1, 0.2f, 40);
    const float* c = camera.m;
    const CCVec3 forward{c[8], c[9], c[10]};
    // The common direction and common up vector the renderer is expected to start with; the test
    // never sets them.
    const CCVec3 d{0, 0, 1}, u{0, -1, 0};
    const CCVec3 dir{1, 2, 0.5f};
    struct Case {
        const char* type;
        CCVec3 x, y;
    };
    // (0, -1, 0) x (0, 0, 1) = (-1, 0, 0), and d x pcX is then (0, -1, 0): the same axes a point
    // billboard has under an unturned camera.
    const CCVec3 pcX = u.Cross(d);
    const CCVec3 psX = u.Cross(dir).Normalised();
    // The "common" types are built from d, the "self" types from the particle's own direction.
    // That direction is not of unit length, so the expected axes are normalised; otherwise the
    // quad would be stretched.
    const Case cases[] = {
        {"point", -CCVec3{c[0], c[1], c[2]}, -CCVec3{c[4], c[5], c[6]}},
        {"oriented_common", forward.Cross(d).Normalised(), d},
        {"oriented_self", forward.Cross(dir.Normalised()).Normalised(), dir.Normalised()},
        {"perpendicular_common", pcX, d.Cross(pcX)},
        {"perpendicular_self", psX, dir.Cross(psX).Normalised()},
    };
    CCBillboardParticleRenderer* r = Renderer(1);
    r->SetCameraMatrix(camera);
    CCParticle* p = Add(10, 20);
    p->direction = dir;
    for (const Case& k : cases) {
        // One renderer serves all the cases, so the earlier draw has to go for the size check and
        // queued_[0] to refer to this type.
        queued_.clear();
        r->SetAttribute("billboard_type", k.type);
        r->Draw(list_);
        ASSERT_EQ(queued_.size(), 1u) << k.type;
        const auto& v = queued_[0].vertices;
        // center: left = -w/2, right = w/2, top = -h/2, bottom = h/2.
        const CCVec3 at{10, 20, 0};
        const CCVec3 want[4] = {at + k.x * -4 + k.y * -4, at + k.x * 4 + k.y * -4, at + k.x * 4 + k.y * 4,
                                at + k.x * -4 + k.y * 4};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[i].x, want[i].x, 1e-4) << k.type << " corner " << i;
            EXPECT_NEAR(v[i].y, want[i].y, 1e-4) << k.type << " corner " << i;
            EXPECT_NEAR(v[i].z, want[i].z, 1e-4) << k.type << " corner " << i;
        }
    }
}

TEST_F(BillboardTest, RotationTurnsTheCorners) {
    CCBillboardParticleRenderer* r = Renderer(1);
    CCParticle* p = Add(10, 20);
    p->rotation = 90;
    r->Draw(list_);
    ASSERT_EQ(queued_.size(), 1u);
    // Point axes (-1, 0) and (0, -1) turned a quarter about their normal: the
    // corners trade places around the centre, which stays at (10, 20).
    float cx = 0, cy = 0;
    // The plain scene's transform is affine, so the mean of the four queued corners equals the
    // transformed centre.
    for (const auto& v : queued_[0].vertices) cx += v.x / 4, cy += v.y / 4;
    EXPECT_NEAR(cx, Clip(10, 20).x, 1e-5);
    EXPECT_NEAR(cy, Clip(10, 20).y, 1e-5);
    const CCVec3 first = Clip(14, 24);
    const auto& v0 = queued_[0].vertices[0];
    // A square turned by 90 degrees covers the same four points, so the checks below would also
    // pass if the rotation were ignored; this one rules that out.
    EXPECT_FALSE(std::abs(v0.x - first.x) < 1e-5 && std::abs(v0.y - first.y) < 1e-5) << "the first corner moved";
    for (int i = 0; i < 4; ++i) {
        // Accepts a match with any of the four corners, which leaves the direction of the turn
        // open.
        bool onACorner = false;
        for (const CCVec3& corner : {Clip(14, 24), Clip(6, 24), Clip(6, 16), Clip(14, 16)})
            onACorner = onACorner || (std::abs(queued_[0].vertices[i].x - corner.x) < 1e-5 &&
                                      std::abs(queued_[0].vertices[i].y - corner.y) < 1e-5);
        EXPECT_TRUE(onACorner) << i;
    }
}

TEST_F(BillboardTest, QuadIndicesArePreFilled) {
    CCBillboardParticleRenderer* r = Renderer(3);
    // Nothing has been drawn yet: the pattern depends on the quota alone. Quad 2 starts at vertex
    // 8 and reads 8, 9, 11, 11, 10, 9.
    const uint16_t* i = r->GetRenderBuffer()->Indices();
    for (uint16_t q = 0; q < 3; ++q) {
        const uint16_t b = 4 * q;
        EXPECT_EQ((std::vector<uint16_t>(i + 6 * q, i + 6 * q + 6)),
                  (std::vector<uint16_t>{b, uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 3), uint16_t(b + 2),
                                         uint16_t(b + 1)}));
    }
    // 24 bytes a vertex (three floats, four colour bytes, two floats) and 2 an index: 288 + 36 =
    // 324 bytes for three quads.
    EXPECT_EQ(r->GetRenderBuffer()->TotalSize(), 3u * 4 * 24 + 3u * 6 * 2);
}

TEST_F(BillboardTest, UnknownOriginIsTopLeftAndUnknownTypeKeepsTheLast) {
    CCBillboardParticleRenderer* r = Renderer(1);
    r->SetAttribute("billboard_origin", "middle");
    Add(10, 20);
    r->Draw(list_);
    ASSERT_EQ(queued_.size(), 1u);
    // With a top-left origin the corners run from 0 to 8 along the negative axes, so the first one
    // sits on the particle itself and the opposite one at (10 - 8, 20 - 8) = (2, 12).
    ExpectCorner(queued_[0].vertices[0], Clip(10, 20), 1, 0);
    ExpectCorner(queued_[0].vertices[1], Clip(2, 20), 0, 0);
    ExpectCorner(queued_[0].vertices[2], Clip(2, 12), 0, 1);
    ExpectCorner(queued_[0].vertices[3], Clip(10, 12), 1, 1);

    r->SetAttribute("billboard_type", "perpendicular_common");
    // Text and stored type part ways after an unknown name: the text reads back as "point", while
    // the type used for the quads stays at 3, set by the line above.
    r->SetAttribute("billboard_type", "sideways");
    std::string name;
    r->GetAttributeText("billboard_type", name);
    EXPECT_EQ(name, "point");
    EXPECT_EQ(r->GetBillboardType(), 3) << "the quads keep the previous type";
}

TEST_F(BillboardTest, QuotaLimitsAndSkippedEmitters) {
    CCBillboardParticleRenderer* r = Renderer(0);
    Add(0, 0);
    r->Draw(list_);
    EXPECT_TRUE(queued_.empty()) << "quota 0";

    r = Renderer(15);
    particles_.clear();
    list_ = CCParticleList();
    // Particles at x = 0, 10, ... 140; the first is then turned into an emitter, leaving 14 to
    // draw against a quota of 10.
    for (int i = 0; i < 15; ++i) Add(static_cast<float>(i * 10), 0);
    list_.Front()->kind = CCParticle::kEmitter;
    r->NotifyParticleQuota(10);
    r->Draw(list_);
    ASSERT_EQ(queued_.size(), 1u);
    ASSERT_EQ(queued_[0].vertices.size(), 40u);
    // The emitter is skipped: the first billboard is the second particle's.
    EXPECT_NEAR(queued_[0].vertices[0].x, Clip(14, 4).x, 1e-5);
    // Vertex 36 opens the tenth quad. It belongs to the particle at x = 100, not 90, so the
    // skipped emitter used up none of the quota.
    EXPECT_NEAR(queued_[0].vertices[36].x, Clip(104, 4).x, 1e-5);

    rendertest::LogCapture log;
    // A quota above the limit is cut to kMaxQuads with one warning; the capture has to exist
    // before this call to see it.
    r = Renderer(10000);
    EXPECT_EQ(r->GetParticleQuota(), CCBillboardParticleRenderer::kMaxQuads);
    EXPECT_EQ(log.Lines("Warning", "8191").size(), 1u);
}

TEST_F(BillboardTest, NothingIsQueuedBeforeTheTexture) {
    // Built by hand because Renderer would set a texture. Quota and particle are both in place, so
    // the missing texture is what keeps the queue empty.
    renderer_ = std::make_unique<CCBillboardParticleRenderer>();
    renderer_->NotifyParticleQuota(2);
    Add(0, 0);
    renderer_->Draw(list_);
    EXPECT_TRUE(queued_.empty());
}

TEST_F(BillboardTest, MaterialsChooseProgramBlendAndUniform) {
    CCBillboardParticleRenderer* r = Renderer(1);
    r->SetAttribute("add_power_ratio", "0.75");
    Add(0, 0);
    struct Case {
        int type;
        const char* program;
        BlendModeFunc blend;
        int uniforms;
    };
    // Types 1 and 5 share a program and are told apart by their blend and by the uniform, which
    // type 1 carries and type 5 does not.
    const Case cases[] = {{0, "ShaderPositionTextureColorNMVP", {0x0302, 0x0303}, 0},
                          {1, "ShaderParticleAddBlend", {1, 0x0303}, 1},
                          {5, "ShaderParticleAddBlend", {0x0302, 0x0303}, 0}};
    for (const Case& c : cases) {
        queued_.clear();
        r->SetMaterialType(c.type);
        r->Draw(list_);
        ASSERT_EQ(queued_.size(), 1u);
        EXPECT_EQ(queued_[0].shader, ShaderRegistry::programForKey(c.program)) << c.type;
        EXPECT_EQ(queued_[0].blend, c.blend) << c.type;
        EXPECT_EQ(queued_[0].floatUniforms, c.uniforms) << c.type;
        if (c.uniforms) {
            EXPECT_EQ(queued_[0].key, "CC_mansual_alpha");
            EXPECT_FLOAT_EQ(queued_[0].value, 0.75f);
        }
    }
}

TEST_F(BillboardTest, TextureLoadsThroughThePackedSpriteLoader) {
    CCParticleDataManager::SharedParticleDataMgr()->SetTextureRootPath("res/effect/texture");
    renderer_ = std::make_unique<CCBillboardParticleRenderer>();
    // Setting the name is enough to start the load; no Draw is needed. The root path has to be set
    // by then, as the full name is joined from it.
    renderer_->SetAttribute("texture_name", "fire.csprite");
    ASSERT_EQ(loader_.requests.size(), 1u);
    EXPECT_EQ(renderer_->GetFullTextureName(), "res/effect/texture/fire.csprite");
    EXPECT_EQ(loader_.requests[0].path, "/res/effect/texture/fire.csprite") << "normalised by the resource objects";
    EXPECT_EQ(loader_.requests[0].priority, 65500);
    CCResCsprite* sprite = renderer_->GetRenderBuffer()->GetTextureLoader()->GetSprite();
    ASSERT_NE(sprite, nullptr);
    // Keeps the sprite alive past the renderer's destruction, so its listener count can still be
    // read afterwards.
    sprite->retain();
    EXPECT_EQ(sprite->LoadedListnerCount(), 1u);
    renderer_.reset();
    EXPECT_EQ(sprite->LoadedListnerCount(), 0u) << "destroying the buffer cancels its load";
    sprite->release();
    // The data manager is shared and this fixture does not purge it, so the root path would carry
    // over into later tests.
    CCParticleDataManager::SharedParticleDataMgr()->SetTextureRootPath("");
}

}  // namespace

// Mesh entities seen through the render queue's observer: vertex layouts,
// colours, clip-space positions, blending, skinning from shared meshes and
// skeletons, and the loads of an entity's life. Also the readers on every
// truncation of valid files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "MeshFixtures.h"
#include "LoaderGLTest.h"
#include "eng/MatrixStack.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"
#include "render/mesh/CCEnt3D.h"
#include "render/mesh/CCMesh.h"
#include "render/mesh/CCMeshManager.h"
#include "render/mesh/CCSkeleton.h"
#include "render/mesh/CCSkeletonSerializer.h"
#include "render/mesh/MeshSerializer.h"

namespace rendertest {
namespace {

using meshtest::Bytes;

// What the queue was handed for one object.
struct Queued {
    // A copy of the vertex bytes, so a test can compare several draws after the calls that queued
    // them have returned.
    Bytes vertices;
    // primitiveCount counts quads of six indices each, not triangles.
    int vertexCount = 0, vertexSize = 0, primitiveCount = 0, primitiveMode = 0;
    std::vector<uint16_t> indices;
    eng::GLProgram* shader = nullptr;
    BlendModeFunc blend;
    TexAddressMode address;
    VertexDescription description;

    // The helpers assume a stride of 24 bytes and do not look at vertexSize, so vertex 2 starts at
    // byte 48. The position is the first 12 bytes in both layouts tested here.
    void Position(int v, float* p) const { std::memcpy(p, vertices.data() + v * 24, 12); }
    const uint8_t* At(int v, int offset) const { return vertices.data() + v * 24 + offset; }
    // Copying the bytes out avoids reading a float through a byte pointer that may not be aligned
    // for it.
    float Float(int v, int offset) const {
        float f;
        std::memcpy(&f, vertices.data() + v * 24 + offset, 4);
        return f;
    }
};

class MeshEntityTest : public LoaderGLTest {
protected:
    void SetUp() override {
        LoaderGLTest::SetUp();
        // Starts each test with identity matrices, so a test that loads none can read the queued
        // clip-space positions as model-space ones.
        eng::MatrixStack::reset();
    }
    // Runs inside draw(), which is why tests can look at queued_ straight after it. Everything
    // behind the state's pointers is copied here.
    void OnQueued(RenderObject&, const RenderObjectState& s) override {
        Queued q;
        const auto* bytes = static_cast<const uint8_t*>(s.vertexData);
        q.vertices.assign(bytes, bytes + static_cast<size_t>(s.vertexCount) * s.vertexSize);
        q.vertexCount = s.vertexCount;
        q.vertexSize = s.vertexSize;
        q.primitiveCount = s.primitiveCount;
        q.primitiveMode = s.primitiveMode;
        // Each quad takes six indices, so two primitives copy twelve. Without index data the
        // vector stays empty.
        if (s.indexData) q.indices.assign(s.indexData, s.indexData + s.primitiveCount * 6);
        q.shader = s.shader;
        q.blend = s.blend;
        q.address = s.address;
        q.description = s.description;
        queued_.push_back(q);
    }
    // The base TearDown calls this after draining the pool, so entities left to the pool are gone
    // before their managers. Either pointer can be null when a test made no such manager.
    void ReleaseManagers() override {
        if (CCMeshManager* m = CCMeshManager::Existing()) m->release();
        if (CCSkeleton3DManager* m = CCSkeleton3DManager::Existing()) m->release();
    }

    // Answers the live request for path with bytes (or a failure).
    void Serve(const std::string& path, const Bytes& bytes, bool ok = true) {
        // Takes the first request whose path contains the given text and that still has a
        // listener. Finished requests stay in the list and are passed over.
        for (auto& r : loader_.requests)
            if (r.path.find(path) != std::string::npos && r.listener) {
                // Any code other than RES_LOAD_SUCCESS stands for a failure here.
                loader_.Complete(r.id, ok ? RES_LOAD_SUCCESS : RES_LOAD_SUCCESS + 1,
                                 std::string(bytes.begin(), bytes.end()));
                // The managers are updated at once so that the result has reached the entities
                // when Serve returns. After a skinned mesh is served, the request for its skeleton
                // is already waiting for the next Serve.
                CCMeshManager::sharedCCMeshManger()->update(0);
                CCSkeleton3DManager::sharedCCSkeletonManger()->update(0);
                // Serving a mesh can add a skeleton request to the list being walked, so the loop
                // must not go on after this.
                return;
            }
        ADD_FAILURE() << "no live request for " << path;
    }
    // Counts finished requests as well as live ones, so a result of 1 proves that a second load
    // was never issued.
    int RequestsFor(const std::string& path) const {
        int n = 0;
        for (const auto& r : loader_.requests) n += r.path.find(path) != std::string::npos;
        return n;
    }
    // An entity showing mesh bytes at path, textured, loaded.
    CCEnt3D* Loaded(const std::string& path, const Bytes& bytes) {
        // The entity belongs to the autorelease pool, so tests do not release it. SetMesh must
        // come before Serve, because it is what creates the request being answered.
        CCEnt3D* e = CCEnt3D::create();
        e->SetMesh(path.c_str());
        e->setTexture(0, texture_, Rectangle{0, 0, 1, 1});
        Serve(path, bytes);
        return e;
    }

    std::vector<Queued> queued_;
};

TEST_F(MeshEntityTest, TwentyByteMeshQueuesPositionColourTexture) {
    const eng::Mat4 projection = eng::MatrixStack::centredOrtho({64, 64});
    // Moving, turning and scaling do not commute, so multiplying the matrices in a wrong order
    // would show up in the positions.
    const eng::Mat4 modelView = eng::Mat4::translation(3, -2, 0) * eng::Mat4::rotationZ(30) * eng::Mat4::scale(4, 4);
    eng::MatrixStack::load(eng::MatrixMode::Projection, projection);
    eng::MatrixStack::load(eng::MatrixMode::ModelView, modelView);
    CCEnt3D* e = Loaded("res/model/quad.mesh", meshtest::MeshFile(meshtest::Quad()));
    ASSERT_TRUE(e->PreDraw(0));
    struct Case {
        float blend[4];
        uint8_t colour[4];
    };
    // This mesh has no colours of its own, so each vertex gets the blend colour in bytes, cut off
    // and not rounded: 0.5 * 255 = 127.5 gives 127, and 0.25 * 255 = 63.75 gives 63.
    const Case cases[] = {{{1, 1, 1, 1}, {255, 255, 255, 255}}, {{0.5f, 0.25f, 1, 1}, {127, 63, 255, 255}}};
    e->SetTextureOffsetUV(0.25f, 0.5f);
    for (const Case& c : cases) {
        queued_.clear();
        e->SetBlendColor(c.blend[0], c.blend[1], c.blend[2], c.blend[3]);
        e->draw();
        ASSERT_EQ(queued_.size(), 1u);
        const Queued& q = queued_[0];
        EXPECT_EQ(q.shader, ShaderRegistry::programForKey("ShaderModelBlendNC"));
        EXPECT_EQ(q.vertexSize, 24);
        // The source vertex has 12 bytes of position and 8 of texture coordinates. The 4 colour
        // bytes go in between, which moves the coordinates from byte 12 to byte 16.
        EXPECT_EQ(q.vertexCount, 4);
        EXPECT_EQ(q.description, (VertexDescription{0x3140, 0x3210}));
        EXPECT_EQ(q.primitiveMode, kPrimitiveQuadList);
        // Each row is x, y, u, v. The lower corners have v = 1, and the offset is added without
        // wrapping, so the corner (1, 1) becomes (1.25, 1.5).
        const float corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};
        const eng::Mat4 mvp = projection * modelView;
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(std::memcmp(q.At(v, 12), c.colour, 4), 0) << "vertex " << v;
            EXPECT_FLOAT_EQ(q.Float(v, 16), corners[v][2] + 0.25f);
            EXPECT_FLOAT_EQ(q.Float(v, 20), corners[v][3] + 0.5f);
            const float x = corners[v][0], y = corners[v][1];
            float p[3];
            q.Position(v, p);
            // The matrix is stored by columns, so m[12] to m[14] hold the translation. The quad
            // lies at z = 0, which is why the third column is left out.
            EXPECT_NEAR(p[0], mvp.m[0] * x + mvp.m[4] * y + mvp.m[12], 1e-5);
            EXPECT_NEAR(p[1], mvp.m[1] * x + mvp.m[5] * y + mvp.m[13], 1e-5);
            EXPECT_NEAR(p[2], mvp.m[2] * x + mvp.m[6] * y + mvp.m[14], 1e-5);
        }
    }
}

TEST_F(MeshEntityTest, TwentyFourByteMeshQueuesPositionTextureColour) {
    CCEnt3D* e = Loaded("res/model/lit.mesh", meshtest::MeshFile(meshtest::Quad(true)));
    e->SetBlendColor(0.5f, 0.25f, 1, 0.5f);
    e->draw();
    ASSERT_EQ(queued_.size(), 1u);
    const Queued& q = queued_[0];
    EXPECT_EQ(q.shader, ShaderRegistry::programForKey("ShaderModelBlend"));
    EXPECT_EQ(q.description, (VertexDescription{0x1340, 0x2310}));
    // The vertex colours of the fixture's quad. Each channel is multiplied by the blend colour and
    // cut off: vertex 0 becomes 100, 25, 50, 127, and the green 1 of vertex 3 becomes 0.
    const uint8_t source[4][4] = {{200, 100, 50, 255}, {10, 20, 30, 40}, {255, 255, 255, 255}, {0, 1, 2, 3}};
    const float blend[4] = {0.5f, 0.25f, 1, 0.5f};
    for (int v = 0; v < 4; ++v) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(q.At(v, 20)[c], static_cast<uint8_t>(source[v][c] * blend[c])) << v << "," << c;
    }
    // In this layout the texture coordinates stay at byte 12 and the colour comes last, at byte
    // 20.
    EXPECT_FLOAT_EQ(q.Float(0, 12), 0);
    EXPECT_FLOAT_EQ(q.Float(0, 16), 1);
}

TEST_F(MeshEntityTest, OtherLayoutsQueueNothingWithOneErrorLine) {
    meshtest::MeshSpec spec = meshtest::Quad();
    // The declared elements and the vertex bytes have to change together, so the loop below
    // rebuilds each 20-byte vertex with 12 zero bytes after it.
    spec.elements.push_back({2, 4});  // normals: 32-byte vertices
    for (auto& s : spec.submeshes) {
        Bytes wide;
        for (int v = 0; v < 4; ++v) {
            wide.insert(wide.end(), s.vertices.begin() + v * 20, s.vertices.begin() + v * 20 + 20);
            wide.insert(wide.end(), 12, 0);
        }
        s.vertices = wide;
    }
    // Capturing starts before the load, so the single error line is counted over loading, PreDraw
    // and both draws. It must not repeat with each frame.
    LogCapture log;
    CCEnt3D* e = Loaded("res/model/normals.mesh", meshtest::MeshFile(spec));
    // The mesh itself has loaded, so the entity reports that it is ready. Only drawing is refused.
    EXPECT_TRUE(e->PreDraw(0));
    e->draw();
    e->draw();
    EXPECT_TRUE(queued_.empty());
    EXPECT_EQ(log.Lines("Error", "CCEnt3D").size(), 1u);
}

TEST_F(MeshEntityTest, OddTriangleCountIsPaddedSoEveryTriangleDraws) {
    meshtest::MeshSpec spec = meshtest::Quad();
    // Three triangles make nine indices, but a quad holds two triangles. The count is rounded up
    // to two quads, and the last three slots get index 0, a triangle without area that draws
    // nothing.
    spec.submeshes[0].indices = {0, 1, 2, 2, 1, 3, 3, 1, 0};
    CCEnt3D* e = Loaded("res/model/three.mesh", meshtest::MeshFile(spec));
    e->draw();
    ASSERT_EQ(queued_.size(), 1u);
    EXPECT_EQ(queued_[0].primitiveCount, 2);
    EXPECT_EQ(queued_[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 3, 1, 0, 0, 0, 0}));
}

TEST_F(MeshEntityTest, MaterialTypeOneIsAdditive) {
    CCEnt3D* e = Loaded("res/model/quad.mesh", meshtest::MeshFile(meshtest::Quad()));
    // Only type 1 has a different second factor. Types 2 and 5 get the same pair as type 0.
    const std::pair<int, BlendModeFunc> cases[] = {
        {0, {0x0302, 0x0303}}, {1, {0x0302, 1}}, {2, {0x0302, 0x0303}}, {5, {0x0302, 0x0303}}};
    for (const auto& [type, blend] : cases) {
        queued_.clear();
        e->SetMaterialType(type);
        e->draw();
        ASSERT_EQ(queued_.size(), 1u);
        EXPECT_EQ(queued_[0].blend, blend) << "type " << type;
    }
    // The two modes differ, so swapping them would fail the check. They are set after loading and
    // must take effect at the next draw.
    e->SetWrapMode(0x812F, 0x2901);
    queued_.clear();
    e->draw();
    EXPECT_EQ(queued_[0].address, (TexAddressMode{0x812F, 0x2901}));
}

// A quad whose vertices follow bone 0, whose "action" moves it 10 per second.
Bytes SkinnedQuad() {
    meshtest::MeshSpec spec = meshtest::Quad();
    // Each entry is vertex, bone, weight. A weight of 1 on bone 0 makes the vertex follow that
    // bone entirely.
    for (uint32_t v = 0; v < 4; ++v) spec.submeshes[0].weights.push_back({v, 0, 1});
    // The link is a bare file name, looked up in the mesh's own folder: res/model/hero.mesh leads
    // to res/model/hero.skeleton.
    spec.link = "hero.skeleton";
    return meshtest::MeshFile(spec);
}
Bytes HeroSkeleton() {
    // Bone 0 rests at the origin and bone 1 at (5, 5, 0). The action lasts 2 seconds and moves
    // bone 0 only, with keys of time, x, y, z: x is 0 at time 0 and 10 at time 1.
    return meshtest::SkeletonFile({{0}, {1, 5, 5, 0}}, {{"action", 2, {{0, {{0, 0, 0, 0}, {1, 10, 0, 0}}}}}});
}

TEST_F(MeshEntityTest, EntitiesShareOneParseAndPoseOnTheirOwn) {
    CCEnt3D* a = CCEnt3D::create();
    CCEnt3D* b = CCEnt3D::create();
    for (CCEnt3D* e : {a, b}) {
        e->SetMesh("res/model/hero.mesh");
        e->setTexture(0, texture_, Rectangle{0, 0, 1, 1});
        // No skeleton exists yet, so the entity has to remember this request and apply it once the
        // skeleton arrives.
        e->SetAnimationEnable("action", true, true);
    }
    Serve("res/model/hero.mesh", SkinnedQuad());
    Serve("res/model/hero.skeleton", HeroSkeleton());
    // Both entities asked before anything was served, so the second must have joined the load that
    // was already pending.
    EXPECT_EQ(RequestsFor("hero.mesh"), 1);
    EXPECT_EQ(RequestsFor("hero.skeleton"), 1);
    EXPECT_EQ(a->GetMesh(), b->GetMesh());
    EXPECT_EQ(a->GetSkeleton(), b->GetSkeleton());
    EXPECT_NE(a->GetSkeletonInstance(), b->GetSkeletonInstance());
    // At 0.5 s the bone is halfway to the key at 1 s, so x moves by 5.
    ASSERT_TRUE(a->PreDraw(0.5f));
    ASSERT_TRUE(b->PreDraw(1.5f));
    a->draw();
    b->draw();
    ASSERT_EQ(queued_.size(), 2u);
    // Identity matrices: clip space is model space. Vertex 0 sits at (-1, -1).
    float pa[3], pb[3];
    queued_[0].Position(0, pa);
    queued_[1].Position(0, pb);
    EXPECT_NEAR(pa[0], -1 + 5, 1e-5);
    EXPECT_NEAR(pb[0], -1 + 5, 1e-5) << "1.5 s: halfway from the key at 1 back to the key at 0 taken at 2";
    // PreDraw adds its time to what has already passed. At 1.75 s the bone is three quarters of
    // the way back from 10 to 0, so x moves by 2.5.
    ASSERT_TRUE(b->PreDraw(0.25f));  // 1.75 s
    queued_.clear();
    b->draw();
    queued_[0].Position(0, pb);
    EXPECT_NEAR(pb[0], -1 + 2.5f, 1e-5);
    EXPECT_NE(pa[0], pb[0]);
    // Posing must leave the shared skeleton at its rest positions, or one entity's animation would
    // show in the other.
    const CCBone* master = a->GetSkeleton()->getBone(0);
    EXPECT_EQ(master->getPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(a->GetSkeleton()->getBone(1)->getPosition(), (Vec3{5, 5, 0}));
}

TEST_F(MeshEntityTest, PreDrawWaitsForMeshAndSkeleton) {
    CCEnt3D* e = CCEnt3D::create();
    e->SetMesh("res/model/hero.mesh");
    EXPECT_FALSE(e->PreDraw(0));
    Serve("res/model/hero.mesh", SkinnedQuad());
    EXPECT_FALSE(e->PreDraw(0)) << "the skeleton is still loading";
    Serve("res/model/hero.skeleton", HeroSkeleton());
    EXPECT_TRUE(e->PreDraw(0));

    CCEnt3D* failed = CCEnt3D::create();
    // Another folder makes the same link lead to res/model/b/hero.skeleton, a new load that can
    // fail although the first skeleton is already there.
    failed->SetMesh("res/model/b/other.mesh");
    Serve("res/model/b/other.mesh", SkinnedQuad());
    Serve("res/model/b/hero.skeleton", {}, false);
    EXPECT_FALSE(failed->PreDraw(0));
    failed->draw();
    EXPECT_TRUE(queued_.empty());

    CCEnt3D* plain = CCEnt3D::create();
    plain->SetMesh("res/model/plain.mesh");
    Serve("res/model/plain.mesh", meshtest::MeshFile(meshtest::Quad()));
    EXPECT_TRUE(plain->PreDraw(0)) << "no skeleton to wait for";
}

TEST_F(MeshEntityTest, SetMeshAndDestructionCancelPendingLoads) {
    CCEnt3D* e = CCEnt3D::create();
    // The extra reference lets the test choose the moment when the entity dies.
    e->retain();
    e->SetMesh("res/model/first.mesh");
    CCMesh* first = e->GetMesh();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->LoadedListnerCount(), 1u);
    e->SetMesh("res/model/second.mesh");
    EXPECT_EQ(first->LoadedListnerCount(), 0u) << "the first mesh's listener was dropped";
    // Only the entity's listener was dropped. The request itself is still live, since Serve finds
    // it, so the first mesh finishes loading with no entity waiting. It has no skeleton, so a
    // wrongly kept link to it would make PreDraw return true.
    Serve("res/model/first.mesh", meshtest::MeshFile(meshtest::Quad()));
    EXPECT_FALSE(e->PreDraw(0));
    // The skinned mesh names a skeleton, so serving it starts the load that is still pending when
    // the entity is destroyed.
    Serve("res/model/second.mesh", SkinnedQuad());
    // Destroyed while its skeleton loads: the completion must find nobody.
    e->release();
    eng::AutoreleasePool::current().drain();
    Serve("res/model/hero.skeleton", HeroSkeleton());
}

TEST_F(MeshEntityTest, AnimationsEnableAndDisable) {
    CCEnt3D* e = CCEnt3D::create();
    EXPECT_FALSE(e->SetAnimationEnable("action", false, true)) << "not playing";
    // Enabling works before a mesh is even set, and the choice must survive SetMesh and both
    // loads. The last argument is the loop flag.
    EXPECT_TRUE(e->SetAnimationEnable("action", true, false));
    e->SetMesh("res/model/hero.mesh");
    Serve("res/model/hero.mesh", SkinnedQuad());
    Serve("res/model/hero.skeleton", HeroSkeleton());
    CCAnimationState* state = e->GetAnimationStateSet()->getAnimationState("action");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->getEnabled());
    EXPECT_FALSE(state->getLoop());
    // Five seconds is past the action's length of 2, and without looping the state ends there.
    e->PreDraw(5);
    EXPECT_TRUE(state->hasEnded());
    EXPECT_TRUE(e->SetAnimationEnable("action", false, false));
    EXPECT_FALSE(state->getEnabled());
}

TEST(MeshReaderTest, EveryTruncationEndsCleanly) {
    meshtest::MeshSpec spec = meshtest::Quad(true);
    // The copied submesh brings four more vertices, so the full file must give 8.
    spec.submeshes.push_back(spec.submeshes[0]);
    spec.submeshes[1].weights = {{0, 1, 1}, {3, 0, 0.5f}};
    spec.link = "hero.skeleton";
    const Bytes mesh = meshtest::MeshFile(spec);
    const Bytes skeleton = HeroSkeleton();
    // Each length from 0 to the whole file is tried. A shorter one need not fail, but a failed
    // import must leave no vertices behind.
    for (size_t n = 0; n <= mesh.size(); ++n) {
        // Created directly and with no manager, so the loop has to release each mesh itself.
        auto* m = new CCMesh("a/b.mesh", nullptr);
        MeshSerializer reader;
        const bool ok = reader.importMesh(mesh.data(), n, m);
        if (!ok) {
            EXPECT_EQ(m->GetVertexCount(), 0) << n;
        }
        if (n == mesh.size()) {
            EXPECT_TRUE(ok && m->GetVertexCount() == 8);
        }
        m->release(true);
    }
    for (size_t n = 0; n <= skeleton.size(); ++n) {
        auto* s = new CCSkeleton("a/b.skeleton", nullptr);
        CCSkeletonSerializer reader;
        const bool ok = reader.importSkeleton(skeleton.data(), n, s);
        if (!ok) {
            // The same rule for skeletons: a failed import must not leave some of the bones in
            // place.
            EXPECT_EQ(s->getNumBones(), 0) << n;
        }
        if (n == skeleton.size()) {
            EXPECT_TRUE(ok && s->getNumBones() == 2 && s->hasAnimation("action"));
        }
        s->release(true);
    }
}

TEST(MeshReaderTest, SkinningWritesOnlyThePosition) {
    meshtest::MeshSpec spec = meshtest::Quad(true);
    // Vertex 0 is shared equally by bones 0 and 1, and the other vertices have no weights.
    spec.submeshes[0].weights = {{0, 0, 0.5f}, {0, 1, 0.5f}};
    const Bytes bytes = meshtest::MeshFile(spec);
    auto* mesh = new CCMesh("m.mesh", nullptr);
    ASSERT_TRUE(MeshSerializer().importMesh(bytes.data(), bytes.size(), mesh));
    // Two matrices of 16 floats, stored by columns. The first moves x by 10 and the second is the
    // identity, so vertex 0 moves by 0.5 * 10 + 0.5 * 0 = 5.
    float matrices[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The fill value marks bytes that were not written. The buffer has exactly the length of the
    // mesh's vertex buffer, which AnimateVertices requires.
    std::vector<uint8_t> out(mesh->VertexBuffer().size(), 0xAB);
    mesh->AnimateVertices(matrices, 2, out.data(), out.size());
    float p[3];
    std::memcpy(p, out.data(), 12);
    EXPECT_FLOAT_EQ(p[0], -1 + 5);
    EXPECT_FLOAT_EQ(p[1], -1);
    for (size_t i = 12; i < out.size(); ++i) {
        EXPECT_EQ(out[i], 0xAB) << "bytes after the position, and unweighted vertices, keep their values: " << i;
    }
    // One byte too short is enough to be refused, and a refused call must not write even the first
    // vertex.
    std::vector<uint8_t> shorter(out.size() - 1, 0xCD);
    mesh->AnimateVertices(matrices, 2, shorter.data(), shorter.size());
    EXPECT_EQ(shorter[0], 0xCD) << "a buffer of another length is left alone";
    mesh->release(true);
}

}  // namespace
}  // namespace rendertest

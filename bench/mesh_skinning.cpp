// Models: (a) posing and skinning 100 skeleton instances of a 500-vertex mesh
// with 4 weights per vertex, then the clip-space conversion an entity's draw
// does, beside a plain loop of the same arithmetic over contiguous arrays and
// a memcpy of the same bytes; (b) parsing a 1 MB mesh beside a memcpy of it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "render/mesh/CCMesh.h"
#include "render/mesh/CCSkeleton.h"
#include "render/mesh/CCSkeletonSerializer.h"
#include "render/mesh/MeshSerializer.h"
#include "render/mesh/SkeletonMath.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian byte builder for the mesh and skeleton streams. Each method returns the object so
// that fields can be chained in file order.
struct Out {
    Bytes b;
    Out& u8(uint8_t v) { return b.push_back(v), *this; }
    Out& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Out& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Out& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // Strings end in a newline and carry no length, so the text itself must not contain one.
    Out& text(const char* s) {
        while (*s) u8(static_cast<uint8_t>(*s++));
        return u8('\n');
    }
    // The stored length covers the 6-byte chunk header as well: a 10-byte body is written with
    // length 16. As the length comes before the body, nested chunks are built from the inside out,
    // each in its own Out.
    Out& chunk(uint16_t id, const Bytes& body) {
        u16(id).u32(static_cast<uint32_t>(6 + body.size()));
        b.insert(b.end(), body.begin(), body.end());
        return *this;
    }
};

constexpr int kBones = 8;

// vertices 20-byte vertices in submeshes of at most 30,000, each weighted to 4 bones.
Bytes MeshBytes(int vertices) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-50, 50);
    Out mesh;
    mesh.u8(0);
    for (int done = 0; done < vertices;) {
        // The cap keeps every vertex number within the 16-bit indices written below. Both sizes
        // used here, 500 and 14563 vertices, fit in a single submesh.
        const int count = std::min(30000, vertices - done);
        Out decl;
        Out e0, e1;
        // Two elements describe the vertex: three floats at offset 0 and two floats at offset 12.
        // Together they make the five floats per vertex generated below and the stride of 20 given
        // to the buffer.
        e0.u16(0).u16(2).u16(1).u16(0).u16(0);
        e1.u16(0).u16(1).u16(7).u16(12).u16(0);
        decl.chunk(0x5110, e0.b).chunk(0x5110, e1.b);
        Out data;
        for (int v = 0; v < count * 5; ++v) data.f32(value(random));
        Out buffer;
        buffer.u16(0).u16(20).chunk(0x5210, data.b);
        Out geometry;
        geometry.u32(count).chunk(0x5100, decl.b).chunk(0x5200, buffer.b);
        Out sub;
        // The index count is rounded down to a multiple of six, so only whole triangles are
        // listed: 500 vertices give 498 indices. The loop after it must use the same expression.
        sub.text("m").u8(0).u32(static_cast<uint32_t>(count / 6 * 6)).u8(0);
        for (int i = 0; i < count / 6 * 6; ++i) sub.u16(static_cast<uint16_t>(i));
        sub.chunk(0x5000, geometry.b);
        for (int v = 0; v < count; ++v)
            for (int k = 0; k < 4; ++k) {
                // Four weights of 0.25 add up to 1. The bones are consecutive and wrap round:
                // vertex 6 is tied to bones 6, 7, 0 and 1.
                Out a;
                a.u32(v).u16(static_cast<uint16_t>((v + k) % kBones)).f32(0.25f);
                sub.chunk(0x4100, a.b);
            }
        mesh.chunk(0x4000, sub.b);
        done += count;
    }
    Out file;
    // The leading header is an id followed directly by the version text, with no length, so it is
    // not written through chunk().
    file.u16(0x1000).text("[MeshSerializer_v1.41]").chunk(0x3000, mesh.b);
    return file.b;
}

Bytes SkeletonBytes() {
    Out file;
    file.u16(0x1000).text("[Serializer_v1.10]");
    for (int b = 0; b < kBones; ++b) {
        Out o;
        o.u16(static_cast<uint16_t>(b));
        // An identity rest pose: position zero, a rotation with only w set, and scale 1.
        for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f}) o.f32(f);
        file.chunk(0x2000, o.b);
    }
    Out anim;
    anim.text("action").f32(2);
    for (int b = 0; b < kBones; ++b) {
        Out track;
        track.u16(static_cast<uint16_t>(b));
        // Each bone gets two keys, at 0 and 1, each holding time, rotation, translation and scale.
        // The second turns about z and moves x by 10, so the pose changes as time advances between
        // them.
        for (float t : {0.f, 1.f}) {
            Out k;
            for (float f : {t, 0.f, 0.f, 0.38f * t, 0.92f, 10 * t, 2.f, 0.f, 1.f, 1.f, 1.f}) k.f32(f);
            track.chunk(0x4110, k.b);
        }
        anim.chunk(0x4100, track.b);
    }
    file.chunk(0x4000, anim.b);
    return file.b;
}

// Owns the shared mesh and skeleton, one instance and one state set per entity, and the scratch
// buffers that the entities use in turn.
struct Scene {
    CCMesh* mesh = new CCMesh("res/model/bench.mesh", nullptr);
    CCSkeleton* skeleton = new CCSkeleton("res/model/bench.skeleton", nullptr);
    std::vector<SkeletonInstance*> instances;
    std::vector<CCAnimationStateSet> sets;
    std::vector<float> matrices;
    Bytes shade;
    eng::Mat4 mvp = eng::Mat4::ortho(-480, 480, -320, 320, -1024, 1024) * eng::Mat4::translation(3, 4);

    // sets gets its full size here, before any element's address is handed out, so those addresses
    // stay valid for the life of the scene.
    explicit Scene(int entities) : sets(entities) {
        const Bytes m = MeshBytes(500), s = SkeletonBytes();
        MeshSerializer().importMesh(m.data(), m.size(), mesh);
        CCSkeletonSerializer().importSkeleton(s.data(), s.size(), skeleton);
        for (int i = 0; i < entities; ++i) {
            // The mesh and skeleton must be filled by the importers first, since each instance is
            // built from both.
            instances.push_back(new SkeletonInstance(skeleton, mesh));
            skeleton->_initAnimationState(&sets[i]);
            CCAnimationState* state = sets[i].getAnimationState("action");
            state->setEnabled(true);
            // Start times are staggered, from 0 for the first entity to 0.99 for the hundredth, so
            // the entities do not all share one pose.
            state->setTimePosition(0.01f * i);
        }
        matrices.resize(kBones * 16);
        shade.resize(mesh->ShadeBuffer().size());
    }
    ~Scene() {
        // Instances go first because they were built on the skeleton and mesh released after them.
        for (SkeletonInstance* i : instances) i->release(true);
        skeleton->release(true);
        mesh->release(true);
    }
};

// What PreDraw and draw do per entity, short of the queue.
void BM_EntitySkinning(benchmark::State& state) {
    Scene scene(100);
    for (auto _ : state) {
        for (size_t i = 0; i < scene.instances.size(); ++i) {
            SkeletonInstance* instance = scene.instances[i];
            // Time moves on by a 60 Hz frame before posing, so every pass has new poses to
            // compute.
            scene.sets[i].getAnimationState("action")->addTime(1 / 60.f);
            // The order matters: the state sets the pose, the pose yields the bone matrices, and
            // the matrices drive the vertices. The matrix buffer is shared, so it must be used up
            // before the next entity overwrites it.
            instance->setAnimationState(scene.sets[i]);
            instance->_getBoneMatrices(scene.matrices.data());
            std::vector<uint8_t>& v = instance->Vertices();
            scene.mesh->AnimateVertices(scene.matrices.data(), kBones, v.data(), v.size());
            const uint8_t* src = v.data();
            uint8_t* out = scene.shade.data();
            // Reads 20-byte vertices and writes 24-byte ones: 12 bytes of transformed position,
            // four bytes of 255, then the 8 bytes that followed the source position.
            for (int n = 0; n < scene.mesh->GetVertexCount(); ++n, src += 20, out += 24) {
                float p[3], clip[3];
                // The buffers hold bytes, so floats are copied in and out rather than reached
                // through a cast pointer.
                std::memcpy(p, src, 12);
                TransformPoint(scene.mvp.m, p, clip);
                std::memcpy(out, clip, 12);
                std::memset(out + 12, 255, 4);
                std::memcpy(out + 16, src + 12, 8);
            }
            benchmark::DoNotOptimize(scene.shade.data());
        }
    }
    // 100 entities of 500 vertices; these numbers must follow the Scene argument and the vertex
    // count its constructor passes to MeshBytes.
    state.SetItemsProcessed(state.iterations() * 100 * 500);
}
BENCHMARK(BM_EntitySkinning)->Unit(benchmark::kMicrosecond);

// The same arithmetic over contiguous arrays: positions, 4 bone indices and
// weights per vertex, a matrix per bone.
void BM_PlainSkinningLoop(benchmark::State& state) {
    const int vertices = 500, entities = 100;
    // Six floats per output vertex match the 24-byte stride of the entity path, though only the
    // first three are written.
    std::vector<float> pos(vertices * 3, 1.f), weights(vertices * 4, 0.25f), out(vertices * 6);
    std::vector<int> bones(vertices * 4);
    // Vertex 0 uses bones 0 to 3, vertex 1 uses 4 to 7, and vertex 2 starts again at 0.
    for (int i = 0; i < vertices * 4; ++i) bones[i] = i % kBones;
    std::vector<float> matrices(kBones * 16);
    for (int b = 0; b < kBones; ++b) std::memcpy(&matrices[b * 16], eng::Mat4::translation(b, 0).m, 64);
    const eng::Mat4 mvp = eng::Mat4::ortho(-480, 480, -320, 320, -1024, 1024);
    for (auto _ : state) {
        for (int e = 0; e < entities; ++e)
            for (int v = 0; v < vertices; ++v) {
                float sum[3] = {0, 0, 0};
                // Transforms the point by each bone and then blends the results. Vertex 0 sits at
                // x = 1 with bones that shift x by 0, 1, 2 and 3, so its blended x is 1 + 6 / 4 =
                // 2.5.
                for (int k = 0; k < 4; ++k) {
                    float moved[3];
                    TransformPoint(&matrices[bones[v * 4 + k] * 16], &pos[v * 3], moved);
                    for (int c = 0; c < 3; ++c) sum[c] += weights[v * 4 + k] * moved[c];
                }
                TransformPoint(mvp.m, sum, &out[v * 6]);
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * entities * vertices);
}
BENCHMARK(BM_PlainSkinningLoop)->Unit(benchmark::kMicrosecond);

void BM_SkinningBytesMemcpy(benchmark::State& state) {
    // 1,200,000 bytes, the output of one full pass over 100 entities of 500 vertices at 24 bytes
    // each.
    Bytes from(100 * 500 * 24, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_SkinningBytesMemcpy)->Unit(benchmark::kMicrosecond);

// Built on the first call and then shared. Both parse benchmarks fetch it before their loop, so
// generating it is never timed.
const Bytes& MegabyteMesh() {
    static const Bytes bytes = MeshBytes((1 << 20) / 72);  // about 72 bytes per vertex with its index and four weights
    return bytes;
}

void BM_ParseMesh(benchmark::State& state) {
    const Bytes& bytes = MegabyteMesh();
    for (auto _ : state) {
        // A new mesh for each iteration, so its creation and release are part of the measured time
        // along with the parsing.
        auto* mesh = new CCMesh("res/model/big.mesh", nullptr);
        MeshSerializer().importMesh(bytes.data(), bytes.size(), mesh);
        benchmark::DoNotOptimize(mesh->GetVertexCount());
        mesh->release(true);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseMesh)->Unit(benchmark::kMicrosecond);

void BM_ParseMeshMemcpyFloor(benchmark::State& state) {
    const Bytes& bytes = MegabyteMesh();
    // Allocated outside the loop, so the floor is the copy alone, with no allocation in it.
    Bytes to(bytes.size());
    for (auto _ : state) {
        std::memcpy(to.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseMeshMemcpyFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

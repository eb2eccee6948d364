/*
 * Builds the bytes of mesh and skeleton files in memory from small plain structs, so a test can
 * describe a model instead of storing one. Out appends values low byte first, and Chunk puts an id
 * and a length in front of a finished body. Because of that length, MeshFile and SkeletonFile
 * build from the inside out: a nested body is complete before it is wrapped and added to its
 * parent. Quad, with PutVertex, prepares a MeshSpec to pass to MeshFile. Counts, element types and
 * vertex bytes are taken as given, so the caller must keep them in agreement.
 */
#pragma once
// Mesh and skeleton chunk files written field by field from the format's
// tables, for the mesh reader and entity tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace meshtest {

using Bytes = std::vector<uint8_t>;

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
    Out& text(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return u8('\n');
    }
    Out& bytes(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// The length covers the 6-byte header (2 for the id, 4 for the length) as well as the body, so the
// 10-byte body of a weight gives a length of 16.
inline Bytes Chunk(uint16_t id, const Bytes& body) {
    Out o;
    o.u16(id).u32(static_cast<uint32_t>(6 + body.size())).bytes(body);
    return o.b;
}

struct Element {
    uint16_t type, semantic;
};
struct Weight {
    uint32_t vertex;
    uint16_t bone;
    float weight;
};
struct Submesh {
    std::vector<uint16_t> indices;
    uint32_t vertexCount = 0;
    Bytes vertices;  // one source, interleaved
    std::vector<Weight> weights;
};
struct MeshSpec {
    std::vector<Element> elements;
    std::vector<Submesh> submeshes;
    std::string link;
};

inline int TypeSize(int type) {
    // The type is the index itself, so it must lie in 0 to 11.
    static const int kSizes[] = {4, 8, 12, 16, 4, 2, 4, 6, 8, 4, 4, 4};
    return kSizes[type];
}

inline Bytes MeshFile(const MeshSpec& spec) {
    int vertexSize = 0;
    Bytes declaration;
    for (const Element& e : spec.elements) {
        Out el;
        // vertexSize is still the sum of the earlier elements here, so it serves as this element's
        // offset. The coloured Quad gets 0, 12 and 20 and ends with a vertex size of 24.
        el.u16(0).u16(e.type).u16(e.semantic).u16(static_cast<uint16_t>(vertexSize)).u16(0);
        vertexSize += TypeSize(e.type);
        Out d;
        d.bytes(declaration).bytes(Chunk(0x5110, el.b));
        declaration = d.b;
    }
    Out mesh;
    mesh.u8(0);
    for (const Submesh& s : spec.submeshes) {
        Out buffer;
        buffer.u16(0).u16(static_cast<uint16_t>(vertexSize)).bytes(Chunk(0x5210, s.vertices));
        Out geometry;
        geometry.u32(s.vertexCount).bytes(Chunk(0x5100, declaration)).bytes(Chunk(0x5200, buffer.b));
        Out sub;
        sub.text("material").u8(0).u32(static_cast<uint32_t>(s.indices.size())).u8(0);
        for (uint16_t i : s.indices) sub.u16(i);
        sub.bytes(Chunk(0x5000, geometry.b));
        for (const Weight& w : s.weights) {
            Out a;
            a.u32(w.vertex).u16(w.bone).f32(w.weight);
            sub.bytes(Chunk(0x4100, a.b));
        }
        mesh.bytes(Chunk(0x4000, sub.b));
    }
    if (!spec.link.empty()) {
        Out l;
        l.text(spec.link);
        mesh.bytes(Chunk(0x6000, l.b));
    }
    Out file;
    // The file header is an id and a newline-ended text with no length, so it does not go through
    // Chunk.
    file.u16(0x1000).text("[MeshSerializer_v1.41]").bytes(Chunk(0x3000, mesh.b));
    return file.b;
}

struct Key {
    float time;
    float tx, ty, tz;
};
struct Track {
    uint16_t bone;
    std::vector<Key> keys;
};
struct Animation {
    std::string name;
    float length;
    std::vector<Track> tracks;
};
struct Bone {
    uint16_t handle;
    float x = 0, y = 0, z = 0;
};

inline Bytes SkeletonFile(const std::vector<Bone>& bones, const std::vector<Animation>& animations) {
    Out file;
    file.u16(0x1000).text("[Serializer_v1.10]");
    for (const Bone& b : bones) {
        Out o;
        o.u16(b.handle).f32(b.x).f32(b.y).f32(b.z).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).f32(1);
        file.bytes(Chunk(0x2000, o.b));
    }
    for (const Animation& a : animations) {
        Out o;
        o.text(a.name).f32(a.length);
        for (const Track& t : a.tracks) {
            Out tr;
            tr.u16(t.bone);
            for (const Key& k : t.keys) {
                Out kf;
                // Only time and translation vary. The translation comes after four constant floats
                // here, while a bone record has its position straight after the handle.
                kf.f32(k.time).f32(0).f32(0).f32(0).f32(1).f32(k.tx).f32(k.ty).f32(k.tz).f32(1).f32(1).f32(1);
                tr.bytes(Chunk(0x4110, kf.b));
            }
            o.bytes(Chunk(0x4100, tr.b));
        }
        file.bytes(Chunk(0x4000, o.b));
    }
    return file.b;
}

// A vertex of position, texture coordinate and (with colour) four colour bytes.
inline void PutVertex(Bytes& out, float x, float y, float z, float u, float v, const uint8_t* colour = nullptr) {
    Out o;
    o.f32(x).f32(y).f32(z).f32(u).f32(v);
    if (colour) o.u8(colour[0]).u8(colour[1]).u8(colour[2]).u8(colour[3]);
    out.insert(out.end(), o.b.begin(), o.b.end());
}

// A 2 x 2 quad (two triangles) of 20-byte vertices, or 24 with the colour.
inline MeshSpec Quad(bool withColour = false, float size = 2) {
    MeshSpec spec;
    spec.elements = {{2, 1}, {1, 7}};
    if (withColour) spec.elements.push_back({4, 5});
    Submesh s;
    s.vertexCount = 4;
    const uint8_t colours[4][4] = {{200, 100, 50, 255}, {10, 20, 30, 40}, {255, 255, 255, 255}, {0, 1, 2, 3}};
    const float h = size / 2;
    const float corners[4][4] = {{-h, -h, 0, 1}, {h, -h, 1, 1}, {-h, h, 0, 0}, {h, h, 1, 0}};
    for (int i = 0; i < 4; ++i)
        PutVertex(s.vertices, corners[i][0], corners[i][1], 0, corners[i][2], corners[i][3],
                  withColour ? colours[i] : nullptr);
    // Both triangles share the edge between corners 1 and 2 and run counter-clockwise with y up.
    s.indices = {0, 1, 2, 2, 1, 3};
    spec.submeshes.push_back(s);
    return spec;
}

}  // namespace meshtest

/*
 * Loads a mesh chunk stream and merges its submeshes into one vertex buffer and one 16-bit index
 * list. MeshReader works in two stages: readMesh() collects each submesh in a SubmeshRecord,
 * checking index and buffer sizes against the bytes left, then finish() checks the records against
 * the vertex layout and copies them into the mesh. The layout is shared: the first declaration
 * with elements serves every submesh. A failure in either stage makes importMesh() clear the mesh,
 * so half-written contents do not survive.
 */
#include "render/mesh/MeshSerializer.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "diag/Log.h"
#include "render/mesh/CCMesh.h"
#include "render/mesh/Serializer.h"

namespace {

// One submesh as read from the file. Indices and vertex numbers are local to it until finish()
// adds the submesh's base.
struct SubmeshRecord {
    std::vector<uint16_t> indices;
    uint32_t vertexCount = 0;
    std::map<uint16_t, std::vector<uint8_t>> buffers;  // by bind index
    std::map<uint16_t, uint16_t> vertexSizes;
    std::vector<BoneWeights> weights;
};

// Reads one file into one mesh: run() is called once, and error() afterwards gives the first
// failure. The mesh is borrowed and already receives the version and layout while reading goes on,
// so the caller clears it when run() returns false.
class MeshReader {
public:
    MeshReader(const uint8_t* data, size_t size, CCMesh* mesh) : s_(data, size), mesh_(mesh) {}

    bool run() {
        std::string version;
        if (!s_.readFileHeader(&version)) return false;
        if (version != MeshSerializer::kVersion) return s_.fail("header", "version \"" + version + "\""), false;
        mesh_->SetVersion(version);
        uint16_t id = 0;
        uint32_t length = 0;
        do {
            // A file that ends before a mesh chunk is still a success, with no geometry; only a
            // header that cannot be followed fails.
            if (s_.eof() || !s_.readChunk(&id, &length)) return !s_.failed();
            if (id != M_MESH) s_.skip(static_cast<long>(length) - Serializer::kStreamOverheadSize);
        } while (id != M_MESH);
        if (!readMesh()) return false;
        return finish();
    }

    const std::string& error() const { return s_.error(); }

private:
    bool readMesh() {
        // Passes over one byte that sits between the mesh header and its first chunk.
        s_.skip(1);
        if (s_.eof()) return true;
        uint16_t id = 0;
        uint32_t length = 0;
        if (!s_.readChunk(&id, &length)) return false;
        for (;;) {
            switch (id) {
                case M_SUBMESH:
                    if (!readSubmesh()) return false;
                    break;
                case M_MESH_SKELETON_LINK:
                    mesh_->SetSkeletonName(s_.readString());
                    break;
                case M_GEOMETRY:
                case M_EDGE_LISTS:
                case M_MESH_BOUNDS:
                case M_SUBMESH_NAME_TABLE:
                    s_.skip(static_cast<long>(length) - Serializer::kStreamOverheadSize);
                    break;
                default:
                    // A foreign chunk ends the mesh: the rest of the file is not read.
                    s_.unreadChunk();
                    return true;
            }
            // A header takes six bytes, so fewer than seven leave no room for a chunk with
            // contents. Such a tail ends the mesh quietly, where readChunk() would fail on one
            // under six bytes.
            if (s_.eof() || s_.remaining() < 7) return true;
            if (!s_.readChunk(&id, &length)) return false;
        }
    }

    // Reads the next chunk header when one follows; false at the end (ok) or
    // on a header that cannot be followed (failed()).
    bool nextChunk(uint16_t* id, uint32_t* length) { return !s_.eof() && s_.readChunk(id, length); }

    bool readSubmesh() {
        subs_.emplace_back();
        SubmeshRecord& sub = subs_.back();
        s_.readString();  // material name
        bool flag = false;
        uint32_t indexCount = 0;
        if (!s_.readBool(&flag) || !s_.readInts(&indexCount, 1) || !s_.readBool(&flag)) return false;
        if (indexCount) {
            // Checked before the resize, so a wrong count cannot ask for a huge allocation. With
            // 100 bytes left, 50 indices pass and 51 fail.
            if (indexCount > s_.remaining() / 2)
                return s_.fail("submesh", std::to_string(indexCount) + " indices do not fit"), false;
            if (indexCount % 3)
                return s_.fail("submesh", "index count " + std::to_string(indexCount) + " is not whole triangles"),
                       false;
            mesh_->SetIndexSize(2);
            sub.indices.resize(indexCount);
            if (!s_.readShorts(sub.indices.data(), indexCount)) return false;
        }
        uint16_t id = 0;
        uint32_t length = 0;
        if (!s_.readChunk(&id, &length)) return false;  // the geometry
        if (!s_.readInts(&sub.vertexCount, 1)) return false;
        // A model is drawn with 16-bit indices: the submeshes together hold no more.
        totalVertices_ += sub.vertexCount;
        // Tested here, before buffers and weights are sized from the count. Exactly 65536 vertices
        // pass, as the highest index is then 65535.
        if (totalVertices_ > MeshSerializer::kMaxVertices)
            return s_.fail("geometry", std::to_string(totalVertices_) + " vertices exceed 16-bit indices"), false;
        for (;;) {
            if (!nextChunk(&id, &length)) {
                if (s_.failed()) return false;
                break;
            }
            if (id == M_GEOMETRY_VERTEX_DECLARATION) {
                if (!readDeclaration()) return false;
            } else if (id == M_GEOMETRY_VERTEX_BUFFER) {
                if (!readBuffer(sub)) return false;
            } else {
                s_.unreadChunk();
                break;
            }
        }
        // One entry per vertex, bones or not, so that the assignments that follow can be stored by
        // vertex number.
        sub.weights.resize(sub.vertexCount);
        for (;;) {
            if (!nextChunk(&id, &length)) return !s_.failed();
            if (id == M_SUBMESH_OPERATION) {
                s_.skip(static_cast<long>(length) - Serializer::kStreamOverheadSize);
            } else if (id == M_SUBMESH_BONE_ASSIGNMENT) {
                if (!readBoneAssignment(sub)) return false;
            } else {
                s_.unreadChunk();
                return true;
            }
        }
    }

    // The first declaration with elements is the mesh's layout; later ones are skipped.
    bool readDeclaration() {
        // Fixed before the loop: the first element added makes Elements() non-empty, and a test
        // inside the loop would then skip the others.
        const bool keep = mesh_->Elements().empty();
        uint16_t id = 0;
        uint32_t length = 0;
        for (;;) {
            if (!nextChunk(&id, &length)) return !s_.failed();
            if (id != M_GEOMETRY_VERTEX_ELEMENT) {
                s_.unreadChunk();
                return true;
            }
            if (!keep) {
                s_.skip(static_cast<long>(length) - Serializer::kStreamOverheadSize);
                continue;
            }
            uint16_t v[5];
            if (!s_.readShorts(v, 5)) return false;
            VertexElement e;
            e.source = v[0];
            e.type = v[1];
            e.semantic = v[2];
            e.offset = v[3];
            e.index = v[4];
            mesh_->AddVertexElement(e);
        }
    }

    bool readBuffer(SubmeshRecord& sub) {
        uint16_t v[2];
        if (!s_.readShorts(v, 2)) return false;
        uint16_t id = 0;
        uint32_t length = 0;
        if (!s_.readChunk(&id, &length)) return false;
        // The size follows from the vertex count and v[1], the bytes per vertex, not from the
        // inner chunk's length: 100 vertices of 32 bytes need 3200.
        const uint64_t bytes = static_cast<uint64_t>(sub.vertexCount) * v[1];
        if (bytes > s_.remaining())
            return s_.fail("vertex buffer", std::to_string(sub.vertexCount) + " vertices of " +
                                                std::to_string(v[1]) + " bytes do not fit"),
                   false;
        // A second buffer with the same bind index replaces the first.
        std::vector<uint8_t>& data = sub.buffers[v[0]];
        data.resize(bytes);
        sub.vertexSizes[v[0]] = v[1];
        return s_.readBytes(data.data(), bytes);
    }

    bool readBoneAssignment(SubmeshRecord& sub) {
        uint32_t vertex = 0;
        uint16_t bone = 0;
        float weight = 0;
        if (!s_.readInts(&vertex, 1) || !s_.readShorts(&bone, 1) || !s_.readFloats(&weight, 1)) return false;
        // weights has vertexCount entries, so a larger number would write outside it.
        if (vertex >= sub.vertexCount)
            return s_.fail("bone assignment", "vertex " + std::to_string(vertex) + " of a submesh of " +
                                                   std::to_string(sub.vertexCount)),
                   false;
        sub.weights[vertex].add(bone, weight);
        return true;
    }

    // Runs when all chunks are read, because buffers can come before the declaration that
    // describes them. finish() sizes the output by the declared vertex size but advances by the
    // buffers' sizes, so the two have to agree.
    bool checkSubmesh(const SubmeshRecord& sub, size_t n) {
        const std::string which = "submesh " + std::to_string(n);
        for (const auto& [bind, size] : sub.vertexSizes)
            if (size != mesh_->GetVertexSize(bind))
                return s_.fail("mesh", which + ": buffer " + std::to_string(bind) + " has " + std::to_string(size) +
                                           "-byte vertices, declared " + std::to_string(mesh_->GetVertexSize(bind))),
                       false;
        if (sub.vertexCount) {
            for (const VertexElement& e : mesh_->Elements())
                if (!sub.buffers.count(e.source))
                    return s_.fail("mesh", which + ": no buffer for source " + std::to_string(e.source)), false;
        }
        for (uint16_t index : sub.indices)
            if (index >= sub.vertexCount)
                return s_.fail("mesh", which + ": index " + std::to_string(index) + " of " +
                                           std::to_string(sub.vertexCount) + " vertices"),
                       false;
        return true;
    }

    bool finish() {
        uint64_t totalVertices = 0, totalIndices = 0;
        for (size_t n = 0; n < subs_.size(); ++n) {
            if (!checkSubmesh(subs_[n], n)) return false;
            totalVertices += subs_[n].vertexCount;
            totalIndices += subs_[n].indices.size();
        }
        if (totalVertices > MeshSerializer::kMaxVertices)
            return s_.fail("mesh", std::to_string(totalVertices) + " vertices exceed 16-bit indices"), false;
        const int vertexSize = mesh_->GetVertexSize();
        std::vector<uint8_t>& vertices = mesh_->MutableVertexBuffer();
        std::vector<uint16_t>& indices = mesh_->MutableIndices();
        std::vector<BoneWeights>& weights = mesh_->MutableWeights();
        vertices.resize(totalVertices * vertexSize);
        indices.reserve(totalIndices + 3);
        weights.resize(totalVertices);
        uint32_t base = 0;
        uint8_t* out = vertices.data();
        for (const SubmeshRecord& sub : subs_) {
            // Interleaves the buffers in ascending bind order. With 24 bytes per vertex in buffer
            // 0 and 8 in buffer 1, vertex 2 of the first submesh starts at byte 64 and its part
            // from buffer 1 at byte 88.
            for (uint32_t v = 0; v < sub.vertexCount; ++v)
                for (const auto& [bind, data] : sub.buffers) {
                    const size_t size = sub.vertexSizes.at(bind);
                    if (size) std::memcpy(out, data.data() + v * size, size);
                    out += size;
                }
            // If the first submesh has 100 vertices, index 7 of the second becomes 107. The vertex
            // limit keeps the sum within 16 bits.
            for (uint16_t index : sub.indices) indices.push_back(static_cast<uint16_t>(index + base));
            for (uint32_t v = 0; v < sub.vertexCount; ++v) {
                const BoneWeights& w = sub.weights[v];
                for (int i = 0; i < BoneWeights::kMaxPairs; ++i)
                    if (w.weight[i] >= BoneWeights::kMinWeight) weights[base + v].add(w.bone[i], w.weight[i]);
            }
            base += sub.vertexCount;
        }
        // The queue draws six indices per primitive: an odd triangle count
        // gains one degenerate triangle so that the last one is drawn too.
        if (indices.size() % 6) {
            // Each submesh holds whole triangles, so the remainder can only be 3: 9 indices become
            // 12.
            const uint16_t last = indices.back();
            indices.insert(indices.end(), {last, last, last});
        }
        mesh_->SetVertexCount(static_cast<int>(totalVertices));
        mesh_->ShadeBuffer().assign(totalVertices * CCMesh::kShadeVertexSize, 0);
        // One interleaved vertex: every element in source 0 at its place in the sequence.
        uint16_t offset = 0;
        // Comes after checkSubmesh(), which still needs the file's sources. Elements of 12, 12 and
        // 8 bytes get offsets 0, 12 and 24.
        for (VertexElement& e : mesh_->MutableElements()) {
            e.source = 0;
            e.offset = offset;
            offset += VertexElementTypeSize(e.type);
        }
        return true;
    }

    Serializer s_;
    CCMesh* mesh_;
    // Kept until finish(), as the totals and the layout are settled only at the end.
    std::vector<SubmeshRecord> subs_;
    uint64_t totalVertices_ = 0;
};

}  // namespace

bool MeshSerializer::importMesh(const uint8_t* data, size_t size, CCMesh* mesh) {
    mesh->Clear();
    MeshReader reader(data, size, mesh);
    const bool ok = reader.run();
    error_ = reader.error();
    if (ok) return true;
    mesh->Clear();
    CCLog(3, "MeshSerializer: %s stays empty", mesh->GetName().c_str());
    return false;
}

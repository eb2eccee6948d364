/*
 * Holds the geometry that MeshSerializer reads from the raw file bytes, and skins it on request.
 * PresentImpl runs the import into this object, and Clear empties it again when the mesh is
 * depresented. AnimateVertices writes to the caller's buffer, so the shared vertices stay unposed.
 */
#include "render/mesh/CCMesh.h"

#include <cstring>

#include "render/mesh/MeshSerializer.h"
#include "render/mesh/SkeletonMath.h"

int VertexElementTypeSize(int type) {
    static const int kSizes[] = {4, 8, 12, 16, 4, 2, 4, 6, 8, 4, 4, 4};
    return type >= 0 && type < 12 ? kSizes[type] : 0;
}

void BoneWeights::add(uint16_t boneHandle, float value) {
    // The weight test matters for bone 0: free pairs also hold handle 0, and only their zero
    // weight tells them apart.
    for (int i = 0; i < kMaxPairs; ++i)
        if (bone[i] == boneHandle && weight[i] > kMinWeight) return;
    for (int i = 0; i < kMaxPairs; ++i)
        if (weight[i] < kMinWeight) {
            bone[i] = boneHandle;
            weight[i] = value;
            used = true;
            return;
        }
}

CCMesh::CCMesh(const std::string& name, ResObjManager* manager) : ResObj(name, manager) {
    SetOwnerCount(1);
}

int CCMesh::GetVertexSize(int source) const {
    int size = 0;
    for (const VertexElement& e : elements_)
        if (e.source == source) size += VertexElementTypeSize(e.type);
    return size;
}

const VertexElement* CCMesh::GetVertexElement(int semantic, int index) const {
    for (const VertexElement& e : elements_)
        if (e.semantic == semantic && e.index == index) return &e;
    return nullptr;
}

void CCMesh::AddVertexElement(const VertexElement& element) {
    elements_.push_back(element);
    // The size and the colour flag are kept up to date only here; edits through MutableElements
    // leave both as they were.
    vertexSize_ += VertexElementTypeSize(element.type);
    if (element.semantic == VES_DIFFUSE) diffuse_ = true;
}

void CCMesh::AddBoneAssignment(uint32_t vertex, uint16_t bone, float weight) {
    if (vertex < weights_.size()) weights_[vertex].add(bone, weight);
}

void CCMesh::SetSkeletonName(const std::string& name) {
    const std::string& path = GetName();
    const size_t slash = path.rfind('/');
    // For a mesh "a/b/c" and the name "d" this gives "a/b/d".
    skeletonPath_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + name;
}

void CCMesh::AnimateVertices(const float* matrices, int boneCount, uint8_t* output, size_t length) const {
    if (length != vertexBuffer_.size() || vertexSize_ < 12) return;
    const uint8_t* source = vertexBuffer_.data();
    const size_t count = weights_.size();
    for (size_t v = 0; v < count; ++v) {
        const BoneWeights& w = weights_[v];
        // An unweighted vertex is not written, so it keeps the position already in output.
        if (!w.used) continue;
        float p[3];
        std::memcpy(p, source + v * vertexSize_, sizeof p);
        float sum[3] = {0, 0, 0};
        for (int i = 0; i < BoneWeights::kMaxPairs; ++i) {
            // Pairs are filled from the front, so the first empty one ends the list. Weights are
            // used as stored: 0.75 and 0.25 on x values 2 and 6 give 3.
            if (w.bone[i] >= boneCount || !(w.weight[i] > BoneWeights::kMinWeight)) break;
            float moved[3];
            TransformPoint(matrices + 16 * w.bone[i], p, moved);
            sum[0] += w.weight[i] * moved[0];
            sum[1] += w.weight[i] * moved[1];
            sum[2] += w.weight[i] * moved[2];
        }
        std::memcpy(output + v * vertexSize_, sum, sizeof sum);
    }
}

void CCMesh::Clear() {
    elements_.clear();
    vertexSize_ = 0;
    vertexCount_ = 0;
    vertexBuffer_.clear();
    indexSize_ = 0;
    indices_.clear();
    weights_.clear();
    diffuse_ = false;
    shadeBuffer_.clear();
    skeletonPath_.clear();
    version_.clear();
}

void CCMesh::PresentImpl() {
    const std::vector<uint8_t>& bytes = GetRawStream();
    MeshSerializer serializer;
    serializer.importMesh(bytes.data(), bytes.size(), this);
}

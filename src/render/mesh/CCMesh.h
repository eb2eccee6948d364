#pragma once
// A model's geometry, shared by every entity that shows it: one interleaved
// vertex buffer and one 16-bit index buffer merged from the file's submeshes,
// up to four bone weights per vertex, and the path of its skeleton file.
#include <cstdint>
#include <string>
#include <vector>

#include "resource/obj/ResObj.h"

class ResObjManager;

// Element types and semantics of the file's vertex declarations.
enum VertexElementSemantic : uint16_t { VES_POSITION = 1, VES_DIFFUSE = 5 };

struct VertexElement {
    uint16_t source = 0;
    uint16_t offset = 0;
    uint16_t type = 0;
    uint16_t semantic = 0;
    uint16_t index = 0;
};

// The bytes of one element of type; 0 for an unknown type.
int VertexElementTypeSize(int type);

struct BoneWeights {
    static constexpr int kMaxPairs = 4;
    static constexpr float kMinWeight = 0.000001f;
    uint16_t bone[kMaxPairs] = {};
    float weight[kMaxPairs] = {};
    bool used = false;  // at least one pair was set

    // Fills the first free pair; a bone the vertex already has, or a fifth
    // distinct bone, is ignored.
    void add(uint16_t boneHandle, float value);
};

class CCMesh : public ResObj {
public:
    static constexpr int kShadeVertexSize = 24;

    // name: the mesh file's normalised path (the skeleton link is relative to it).
    CCMesh(const std::string& name, ResObjManager* manager);

    // Bytes per vertex of source (the sum of its elements' sizes).
    int GetVertexSize(int source) const;
    // The element of semantic and index, null when none was declared.
    const VertexElement* GetVertexElement(int semantic, int index) const;
    void AddVertexElement(const VertexElement& element);
    void AddBoneAssignment(uint32_t vertex, uint16_t bone, float weight);
    // The skeleton path: the mesh's directory followed by name; stays empty
    // when the mesh path has no directory.
    void SetSkeletonName(const std::string& name);
    bool HasSkeleton() const { return !skeletonPath_.empty(); }
    const std::string& GetSkeletonPath() const { return skeletonPath_; }
    // Writes the skinned positions into output (length bytes, a copy of the
    // vertex buffer); nothing unless length is the vertex buffer's size.
    void AnimateVertices(const float* matrices, int boneCount, uint8_t* output, size_t length) const;
    // Back to empty, as before an import.
    void Clear();

    const std::vector<VertexElement>& Elements() const { return elements_; }
    std::vector<VertexElement>& MutableElements() { return elements_; }
    int GetVertexSize() const { return vertexSize_; }
    int GetVertexCount() const { return vertexCount_; }
    const std::vector<uint8_t>& VertexBuffer() const { return vertexBuffer_; }
    std::vector<uint8_t>& MutableVertexBuffer() { return vertexBuffer_; }
    int GetIndexSize() const { return indexSize_; }
    int GetIndexCount() const { return static_cast<int>(indices_.size()); }
    const std::vector<uint16_t>& Indices() const { return indices_; }
    std::vector<uint16_t>& MutableIndices() { return indices_; }
    const std::vector<BoneWeights>& Weights() const { return weights_; }
    std::vector<BoneWeights>& MutableWeights() { return weights_; }
    bool HasDiffuse() const { return diffuse_; }
    // The entity's clip-space output, 24 bytes per vertex.
    std::vector<uint8_t>& ShadeBuffer() { return shadeBuffer_; }
    const std::string& GetVersion() const { return version_; }
    void SetVersion(const std::string& version) { version_ = version; }
    void SetVertexCount(int count) { vertexCount_ = count; }
    void SetIndexSize(int size) { indexSize_ = size; }

protected:
    void PresentImpl() override;
    void DepresentImpl() override { Clear(); }

private:
    std::vector<VertexElement> elements_;
    int vertexSize_ = 0;
    int vertexCount_ = 0;
    std::vector<uint8_t> vertexBuffer_;
    int indexSize_ = 0;
    std::vector<uint16_t> indices_;
    std::vector<BoneWeights> weights_;
    bool diffuse_ = false;
    std::vector<uint8_t> shadeBuffer_;
    std::string skeletonPath_;
    std::string version_;
};

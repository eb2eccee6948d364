#pragma once
// The vertices a billboard or trail renderer writes each frame, handed to the
// render queue as one object in clip space. Quads use pre-filled indices;
// trails write their own. The texture is a packed sprite's first texture.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eng/DrawTypes.h"
#include "render/RenderObject.h"

class CCResCspriteLoader;
class CCResCsprite;

// A colour component as the vertex record stores it: x 255, truncated.
inline uint8_t ParticleColourByte(float c) {
    return static_cast<uint8_t>((c < 0 ? 0 : c > 1 ? 1 : c) * 255.f);
}

class CCParticleRenderBuffer : public RenderObject {
public:
    static constexpr uint16_t kTexturePriority = 65500;
    static constexpr int32_t kTextureDelayRelease = 20000;  // ms a sprite stays cached after its last user

    // ownIndices: the renderer writes the indices (trails); otherwise quads.
    explicit CCParticleRenderBuffer(bool ownIndices);
    ~CCParticleRenderBuffer() override;
    CCParticleRenderBuffer(const CCParticleRenderBuffer&) = delete;
    CCParticleRenderBuffer& operator=(const CCParticleRenderBuffer&) = delete;

    // The buffer in slot, made with the material when missing; null for a template's renderer.
    static CCParticleRenderBuffer* Ensure(std::unique_ptr<CCParticleRenderBuffer>& slot, bool ownIndices,
                                          bool inTemplate, int materialType);

    // Program, blend and uniform of the material (only when the type changes).
    void SetMaterialType(int type);
    int GetMaterialType() const { return materialType_; }
    // Loads the packed sprite at path (cancelling the previous load).
    void SetTexturePath(const std::string& path);
    // Zero-filled arrays of the new sizes; quads get their indices.
    void NotitySizeChange(int vertices, int indices);
    eng::V3F_C4B_T2F* Vertices() { return vertices_.data(); }
    uint16_t* Indices() { return indices_.data(); }
    int VertexCapacity() const { return static_cast<int>(vertices_.size()); }
    int IndexCapacity() const { return static_cast<int>(indices_.size()); }
    size_t TotalSize() const { return totalSize_; }
    // The indices used by the next DrawBuffer.
    void SetIndexCount(int count) { indexCount_ = count; }
    // Moves the first vertexCount vertices to clip space with the current
    // projection x model-view and queues the buffer.
    void DrawBuffer(int vertexCount, float powerRatio);
    bool HasTexture() const { return textures_[0] != nullptr; }
    CCResCspriteLoader* GetTextureLoader() const { return loader_.get(); }
    // The load completed (called by the buffer's texture listener).
    void OnTextureLoaded(CCResCsprite* sprite);

    const void* vertexData() override { return vertices_.data(); }
    int vertexCount() override { return vertexCount_; }
    int vertexSize() override { return 24; }
    const uint16_t* indexData() override { return indices_.data(); }
    int primitiveCount() override { return indexCount_ / 6; }
    int getFloatUniformNum() override { return materialType_ == 1 ? 1 : 0; }
    const char* getFloatUniformKey1() override { return "CC_mansual_alpha"; }
    float getFloatUniformValue1() override { return uniformValue_; }

private:
    bool ownIndices_;
    std::vector<eng::V3F_C4B_T2F> vertices_;
    std::vector<uint16_t> indices_;
    int vertexCount_ = 0;
    int indexCount_ = 0;
    size_t totalSize_ = 0;
    int materialType_ = -1;
    const char* programKey_ = nullptr;
    float uniformValue_ = 0;
    std::unique_ptr<CCResCspriteLoader> loader_;
};

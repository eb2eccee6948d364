/*
 * Keeps the vertex and index arrays of a particle renderer, moves the vertices to clip space on
 * the CPU and queues itself for drawing. NotitySizeChange must come first, as it sizes the arrays
 * and clears the counts; then the renderer writes vertices, sets the index count and calls
 * DrawBuffer. The texture arrives separately through a listener once its loader is done.
 */
#include "particle/renderers/ParticleRenderBuffer.h"

#include "eng/MatrixStack.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"

namespace {

constexpr uint32_t kGlOne = 1;
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kGlClampToEdge = 0x812F;

// Tells the buffer its texture arrived; freed by the loader.
class ParticleTexListner final : public ResObj::Listner {
public:
    explicit ParticleTexListner(CCParticleRenderBuffer* buffer) : buffer_(buffer) {}
    void OnPreparedCompleted(ResObj* obj) override {
        auto* sprite = dynamic_cast<CCResCsprite*>(obj);
        // A failed load, or an object of another kind, leaves the buffer's texture as it was.
        if (sprite && sprite->IsOk()) {
            sprite->SetDelayReleaseTime(CCParticleRenderBuffer::kTextureDelayRelease);
            buffer_->OnTextureLoaded(sprite);
        }
    }
    void Free() override { delete this; }

private:
    CCParticleRenderBuffer* buffer_;
};

}  // namespace

CCParticleRenderBuffer::CCParticleRenderBuffer(bool ownIndices) : ownIndices_(ownIndices) {
    dynamic_ = true;
    address_ = TexAddressMode{kGlClampToEdge, kGlClampToEdge};
    // materialType_ starts at -1, so this call passes the early return and gives the buffer a
    // program key and blend from the start.
    SetMaterialType(0);
}

CCParticleRenderBuffer::~CCParticleRenderBuffer() = default;

CCParticleRenderBuffer* CCParticleRenderBuffer::Ensure(std::unique_ptr<CCParticleRenderBuffer>& slot, bool ownIndices,
                                                       bool inTemplate, int materialType) {
    // An existing buffer is returned unchanged; ownIndices and materialType count only when one is
    // made.
    if (!slot && !inTemplate) {
        slot = std::make_unique<CCParticleRenderBuffer>(ownIndices);
        slot->SetMaterialType(materialType);
    }
    return slot.get();
}

void CCParticleRenderBuffer::SetMaterialType(int type) {
    if (type == materialType_) return;
    materialType_ = type;
    // Programs are looked up when first drawn: buffers also live where nothing draws (tools, templates).
    if (type == 0) {
        programKey_ = "ShaderPositionTextureColorNMVP";
        // Clearing the program makes the next DrawBuffer look it up by the new key.
        shader_ = nullptr;
        blend_ = BlendModeFunc{kGlSrcAlpha, kGlOneMinusSrcAlpha};
    } else if (type == 1) {
        programKey_ = "ShaderParticleAddBlend";
        shader_ = nullptr;
        blend_ = BlendModeFunc{kGlOne, kGlOneMinusSrcAlpha};
    } else {
        // Other types change only the blend and keep the program in force. The constructor has
        // already applied type 0, so there is always a key.
        blend_ = BlendModeFunc{kGlSrcAlpha, kGlOneMinusSrcAlpha};
    }
}

void CCParticleRenderBuffer::SetTexturePath(const std::string& path) {
    auto* listener = new ParticleTexListner(this);
    // Assigning the new loader alone would create it before destroying the old one, leaving both
    // requests alive for a moment.
    loader_.reset();  // cancels the previous request
    loader_ = std::make_unique<CCResCspriteLoader>(path, listener, kTexturePriority);
}

void CCParticleRenderBuffer::OnTextureLoaded(CCResCsprite* sprite) {
    setTexture(0, sprite->GetFirstTexture2D(), Rectangle{0, 0, 1, 1});
}

void CCParticleRenderBuffer::NotitySizeChange(int vertices, int indices) {
    vertices_.assign(vertices > 0 ? vertices : 0, eng::V3F_C4B_T2F{});
    indices_.assign(indices > 0 ? indices : 0, 0);
    // A vertex takes 24 bytes (12 position, 4 colour, 8 texture) and an index 2, so one quad with
    // 4 vertices and 6 indices gives 108.
    totalSize_ = vertices_.size() * 24 + indices_.size() * 2;
    vertexCount_ = indexCount_ = 0;
    if (ownIndices_) return;
    // Quad q's corners 4q ... 4q + 3 as triangles 0-1-3 and 3-2-1.
    for (size_t q = 0; q * 6 + 5 < indices_.size(); ++q) {
        // Quad 1 starts at vertex 4 and gets 4, 5, 7, 7, 6, 5. Indices are 16-bit, so the quad
        // count has to stay small enough for q * 4 + 3 to fit.
        const auto b = static_cast<uint16_t>(q * 4);
        uint16_t* i = &indices_[q * 6];
        i[0] = b, i[1] = b + 1, i[2] = b + 3, i[3] = b + 3, i[4] = b + 2, i[5] = b + 1;
    }
}

void CCParticleRenderBuffer::DrawBuffer(int vertexCount, float powerRatio) {
    // Keeps the loop below inside the array when the caller asks for more than it holds.
    if (vertexCount > VertexCapacity()) vertexCount = VertexCapacity();
    const eng::Mat4 mvp = eng::MatrixStack::currentMVP();
    const float* m = mvp.m;
    // The vertices are overwritten in place, so they must be written afresh before each call; a
    // second call on the same data would transform them twice.
    for (int n = 0; n < vertexCount; ++n) {
        eng::V3F_C4B_T2F& v = vertices_[n];
        const float x = v.x, y = v.y, z = v.z;
        v.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        v.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        v.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
    vertexCount_ = vertexCount;
    if (materialType_ == 1) uniformValue_ = powerRatio;
    // Looked up once and kept until the material changes; a null result is tried again at the next
    // draw.
    if (!shader_) shader_ = ShaderRegistry::programForKey(programKey_);
    // The queue is given this object itself, whose vertexData() and indexData() point straight
    // into the arrays here.
    RenderQueue::Instance()->queueRenderObject(this);
}

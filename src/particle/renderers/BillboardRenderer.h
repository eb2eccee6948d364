#pragma once
// Camera-facing quads, one per visual particle.
#include "diag/Pooled.h"
#include <memory>

#include "eng/Geometry.h"
#include "particle/ParticleRenderer.h"
#include "particle/renderers/ParticleRenderBuffer.h"

class CCBillboardParticleRenderer final : public CCParticleRenderer, public Pooled<CCBillboardParticleRenderer> {
public:
    CCBillboardParticleRenderer() : CCParticleRenderer("Billboard") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    int GetBillboardType() const { return type_; }
    int GetBillboardOrigin() const { return origin_; }

    // Drawing (BillboardDrawing.cpp).
    static constexpr int kMaxQuads = 8191;  // 4 vertices each within one queue buffer
    void Draw(const CCParticleList& active) override;
    void NotifyParticleQuota(int quota) override;
    void SetMaterialTexture(const char* name) override;
    void SetMaterialType(int type) override;
    // Null for a template's renderer.
    CCParticleRenderBuffer* GetRenderBuffer();
    // The view matrix of the camera the technique is drawn with.
    void SetCameraMatrix(const eng::Mat4& m) { camera_ = m; }

protected:
    void CopyOwnTo(CCParticleRenderer* other) const override;

private:
    int type_ = 0;
    std::string typeName_ = "point";
    int origin_ = 4;
    std::string rotationType_ = "vertex";
    CCVec3 commonDirection_{0, 0, 1};
    CCVec3 commonUp_{0, -1, 0};
    std::unique_ptr<CCParticleRenderBuffer> buffer_;
    eng::Mat4 camera_;
    int bufferQuota_ = -1;
};

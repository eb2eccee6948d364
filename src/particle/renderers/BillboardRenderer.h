#pragma once
// Camera-facing quads, one per visual particle.
#include "diag/Pooled.h"
#include "particle/ParticleRenderer.h"

class CCBillboardParticleRenderer final : public CCParticleRenderer, public Pooled<CCBillboardParticleRenderer> {
public:
    CCBillboardParticleRenderer() : CCParticleRenderer("Billboard") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    int GetBillboardType() const { return type_; }
    int GetBillboardOrigin() const { return origin_; }

protected:
    void CopyOwnTo(CCParticleRenderer* other) const override;

private:
    int type_ = 0;
    std::string typeName_ = "point";
    int origin_ = 4;
    std::string rotationType_ = "vertex";
    CCVec3 commonDirection_{0, 0, 1};
    CCVec3 commonUp_{0, -1, 0};
};

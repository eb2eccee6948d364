#pragma once
// Emits from random points on a sphere about the emitter position, optionally
// heading outwards.
#include "particle/ParticleEmitter.h"

class CCParticleSphereEmitter final : public CCParticleEmitter {
public:
    CCParticleSphereEmitter() : CCParticleEmitter("Sphere") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    void CopyAttributesTo(CCParticleEmitter* other) const override;

protected:
    void InitPosition(CCParticle* p) override;
    void InitDirection(CCParticle* p) override;

private:
    float radius_ = 64;
    bool autoDirection_ = false;
    CCVec3 radial_{1, 0, 0};
};

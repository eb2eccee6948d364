#pragma once
// Emits from points along a line segment: random ones, or stepping along it.
#include "particle/ParticleEmitter.h"

class CCParticleLineEmitter final : public CCParticleEmitter {
public:
    CCParticleLineEmitter() : CCParticleEmitter("Line") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    void CopyAttributesTo(CCParticleEmitter* other) const override;
    void ResetData() override;

protected:
    void InitPosition(CCParticle* p) override;

private:
    struct Settings {
        CCVec3 start;
        CCVec3 direction{1, 0, 0};  // end = start + direction
        bool randomised = true;
        float increment = 0.5f;
    } line_;
    float travelled_ = 0;
    bool started_ = false;
};

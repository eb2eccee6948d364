#pragma once
// Emits from a list of points, picked at random or in turn. Here "position"
// adds a point; without points particles start at the emitter position.
#include <vector>

#include "particle/ParticleEmitter.h"

class CCParticlePositionEmitter final : public CCParticleEmitter {
public:
    CCParticlePositionEmitter() : CCParticleEmitter("Position") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    void CopyAttributesTo(CCParticleEmitter* other) const override;
    void ResetData() override;

protected:
    void InitPosition(CCParticle* p) override;

private:
    std::vector<CCVec3> points_;
    bool random_ = true;
    size_t next_ = 0;
};

/*
 * Declares an emitter that replaces the choice of start position and leaves the heading to the
 * base class.
 */
#pragma once
// Emits from random points of a box about the emitter position.
#include "particle/ParticleEmitter.h"

class CCParticleBoxEmitter final : public CCParticleEmitter {
public:
    CCParticleBoxEmitter() : CCParticleEmitter("Box") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    void CopyAttributesTo(CCParticleEmitter* other) const override;

protected:
    void InitPosition(CCParticle* p) override;

private:
    struct Settings {
        // Extents left at zero collapse the box to the emitter position, so it then emits like a
        // point.
        float width = 0, height = 0, depth = 0;
        CCVec3 up{0, 1, 0};
    } box_;
};

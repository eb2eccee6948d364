#pragma once
// Emits from points on an ellipse about the emitter position, at random or
// stepped angles, in a plane turned onto a normal.
#include "particle/ParticleEmitter.h"

class CCParticleCircleEmitter final : public CCParticleEmitter {
public:
    CCParticleCircleEmitter() : CCParticleEmitter("Circle") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    void CopyAttributesTo(CCParticleEmitter* other) const override;
    void ResetData() override;

protected:
    void InitPosition(CCParticle* p) override;
    void InitDirection(CCParticle* p) override;

private:
    struct Settings {
        float xRadius = 32, zRadius = 32;
        bool random = true;
        float step = 10, angle = 0;
        CCVec3 normal{0, 1, 0};
        bool autoDirection = false;
        int axisType = 2;
    } circle_;
    float currentAngle_ = 0;
    bool started_ = false;
    CCVec3 lastOffset_;
};

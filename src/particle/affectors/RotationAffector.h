#pragma once
// Turns particles at a speed from a start angle.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleRotationAffector final : public CCParticleAffector {
public:
    CCParticleRotationAffector() : CCParticleAffector("Rotation", 0) {}
    CC_AFFECTOR_SETTINGS
    void InitParticle(CCParticle* p) override;

protected:
    DynSlotList DynSlots() override { return {{"rot_speed", &speed_}, {"rot_start_angle", &start_}}; }
    void OnDynChanged(const char* name) override;

private:
    std::unique_ptr<DynamicAttribute> speed_{new DynamicAttributeFixed(0)};
    std::unique_ptr<DynamicAttribute> start_{new DynamicAttributeFixed(0)};
    float fixedSpeed_ = 0;  // a fixed or random speed, drawn once when it is set
};

/*
 * Holds the force's vector, strength and mode; with the defaults a particle gains 100 units of
 * velocity towards negative y per unit of time.
 */
#pragma once
// Adds a force along a fixed vector.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleLinearForceAffector final : public CCParticleAffector {
public:
    CCParticleLinearForceAffector() : CCParticleAffector("LinearForce", 0) {}
    CC_AFFECTOR_SETTINGS

protected:
    DynSlotList DynSlots() override { return {{"dyn_force", &force_}}; }

private:
    CCVec3 vector_{0, -1, 0};
    std::unique_ptr<DynamicAttribute> force_{new DynamicAttributeFixed(100)};
    // 1 adds the force over time; other values average it into the velocity.
    int application_ = 1;
};

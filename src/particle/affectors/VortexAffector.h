/*
 * Declares an affector that turns about z unless told otherwise, with its speed held as an owned
 * dynamic attribute and offered through DynSlots.
 */
#pragma once
// Turns particles about an axis.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleVortexAffector final : public CCParticleAffector {
public:
    CCParticleVortexAffector() : CCParticleAffector("Vortex", 5) {}
    CC_AFFECTOR_SETTINGS

protected:
    DynSlotList DynSlots() override { return {{"vortex_rot_speed", &speed_}}; }

private:
    CCVec3 axis_{0, 0, 1};
    std::unique_ptr<DynamicAttribute> speed_{new DynamicAttributeFixed(60)};
};

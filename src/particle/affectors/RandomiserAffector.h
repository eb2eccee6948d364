/*
 * Keeps the per-axis limits and the choice between shaking velocity, the default, and shaking
 * position.
 */
#pragma once
// Jitters particle directions or positions.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleRandomiserAffector final : public CCParticleAffector {
public:
    CCParticleRandomiserAffector() : CCParticleAffector("Randomiser", 0) {}
    CC_AFFECTOR_SETTINGS

private:
    CCVec3 deviation_{1, 1, 1};
    bool randomDirection_ = true;
};

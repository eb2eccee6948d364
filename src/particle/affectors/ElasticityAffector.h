#pragma once
// Pulls older particles back towards the technique centre, with some jitter.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleElasticityAffector final : public CCParticleAffector {
public:
    CCParticleElasticityAffector() : CCParticleAffector("Elasticity", 0) {}
    CC_AFFECTOR_SETTINGS

private:
    struct Settings {
        float reverseLimit = 32, distanceFactor = 0.0075f, timeStart = 0.4f, reverseFactor = 0.95f,
              offsetRadius = 48;
    } s_;
};

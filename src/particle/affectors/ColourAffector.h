/*
 * Holds the colour keys and plugs them into the base affector's settings, particle filter and
 * per-particle step.
 */
#pragma once
// Colours particles by keys over their age.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleColourAffector final : public CCParticleAffector {
public:
    CCParticleColourAffector() : CCParticleAffector("Colour", 0) {}
    CC_AFFECTOR_SETTINGS
    bool IsFitParticle(const CCParticle* p) const override;

private:
    struct Key {
        // Compared directly with AgeFraction(), so it is a fraction of life, not a duration.
        float time;
        CCColour colour;
    };
    void AddKey(const char* text);
    std::vector<Key> keys_;
};

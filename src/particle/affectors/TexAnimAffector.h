/*
 * Keeps the animator's own settings in one struct, so copying them is a single assignment, while
 * the start frame lives on the particle.
 */
#pragma once
// Steps visual particles through the cells of a texture grid.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleTexAnimAffector final : public CCParticleAffector {
public:
    CCParticleTexAnimAffector() : CCParticleAffector("TextureAnimator", 0) {}
    CC_AFFECTOR_SETTINGS
    bool IsFitParticle(const CCParticle* p) const override;
    void InitParticle(CCParticle* p) override;

private:
    struct Settings {
        float timeStep = 0.2f;
        int type = 1;
        int startFrame = 0;
        bool randomStart = false;
        int rows = 1, columns = 1, frames = 1;
        // When not empty, its length replaces frames as the animation's length.
        std::vector<int> list;
    } s_;
};

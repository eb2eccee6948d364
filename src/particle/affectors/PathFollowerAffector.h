#pragma once
// Moves particles along a spline through points over their life.
#include <memory>

#include "anim/SimpleSpline.h"
#include "particle/ParticleAffector.h"

class CCPathFollowerAffector final : public CCParticleAffector {
public:
    CCPathFollowerAffector() : CCParticleAffector("PathFollower", 10) {}
    CC_AFFECTOR_SETTINGS

private:
    void Rebuild();
    std::vector<CCVec3> points_;
    CCSimpleSpline spline_;
};

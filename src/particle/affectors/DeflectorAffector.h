/*
 * Declares the plane and its bounce factor; point and normal are plain settings, while the bounce
 * is a dynamic slot evaluated at the particle's age.
 */
#pragma once
// Bounces particles off a plane.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleDeflectorAffector final : public CCParticleAffector {
public:
    CCParticleDeflectorAffector() : CCParticleAffector("Deflector", 9) {}
    CC_AFFECTOR_SETTINGS

protected:
    DynSlotList DynSlots() override { return {{"plane_bounce", &bounce_}}; }

private:
    CCVec3 point_;
    // Points to the side particles bounce back to, by default towards negative y.
    CCVec3 normal_{0, -1, 0};
    std::unique_ptr<DynamicAttribute> bounce_{new DynamicAttributeFixed(1)};
};

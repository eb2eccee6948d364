/*
 * Declares an affector that owns its force as a dynamic attribute and hands it to the base class
 * by name through DynSlots.
 */
#pragma once
// Draws particles towards a point; those that reach it die.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleSuctionAffector final : public CCParticleAffector {
public:
    CCParticleSuctionAffector() : CCParticleAffector("Suction", 6) {}
    CC_AFFECTOR_SETTINGS
    void PreAffector(float dt) override;

protected:
    DynSlotList DynSlots() override { return {{"suction_force", &force_}}; }

private:
    CCVec3 point_;
    std::unique_ptr<DynamicAttribute> force_{new DynamicAttributeFixed(64)};
    bool keepAlive_ = false;  // "suction_cv"
    int type_ = 1;
    // Derived from point_ by PreAffector, so it is neither saved nor copied.
    CCVec3 worldPoint_;
};

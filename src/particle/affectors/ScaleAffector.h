#pragma once
// Grows or sets visual particle sizes.
#include <memory>

#include "particle/ParticleAffector.h"

class CCParticleScaleAffector final : public CCParticleAffector {
public:
    CCParticleScaleAffector() : CCParticleAffector("Scale", 0) {}
    CC_AFFECTOR_SETTINGS
    bool IsFitParticle(const CCParticle* p) const override;

protected:
    // An axis counts as switched on once its attribute is given.
    DynSlotList DynSlots() override {
        return {{"scale_x", &x_}, {"scale_y", &y_}, {"scale_z", &z_}, {"scale_xyz", &xyz_}};
    }

private:
    std::unique_ptr<DynamicAttribute> x_, y_, z_;
    std::unique_ptr<DynamicAttribute> xyz_{new DynamicAttributeFixed(64)};
    bool allScale_ = true;
    bool fixed_ = false;
};

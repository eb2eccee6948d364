/*
 * Changes the width, height and depth of visual particles. is_all_scale chooses between one value
 * for the three sizes and a separate slot per axis, and scale_fixed between setting a size
 * outright and growing it at a rate. Both choices meet in EffectParticle, where one lambda does
 * the change.
 */
#include "particle/affectors/ScaleAffector.h"

#include <algorithm>
#include <cstring>

#include "particle/ParticleHelper.h"

bool CCParticleScaleAffector::SetAttribute(const char* name, const char* text) {
    if (!std::strcmp(name, "is_all_scale")) allScale_ = CCParticleHelper::ParseBool(text);
    else if (!std::strcmp(name, "scale_fixed")) fixed_ = CCParticleHelper::ParseBool(text);
    else return CCParticleAffector::SetAttribute(name, text);
    return true;
}

bool CCParticleScaleAffector::GetAttributeText(const char* name, std::string& out) const {
    if (!std::strcmp(name, "is_all_scale")) out = CCParticleHelper::FormatBool(allScale_);
    else if (!std::strcmp(name, "scale_fixed")) out = CCParticleHelper::FormatBool(fixed_);
    else return CCParticleAffector::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleScaleAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    names.insert(names.end(), {"is_all_scale", "scale_fixed"});
    return names;
}

void CCParticleScaleAffector::CopyOwnTo(CCParticleAffector* other) const {
    auto* copy = static_cast<CCParticleScaleAffector*>(other);
    copy->allScale_ = allScale_;
    copy->fixed_ = fixed_;
}

bool CCParticleScaleAffector::IsFitParticle(const CCParticle* p) const {
    return p->kind == CCParticle::kVisual && CCParticleAffector::IsFitParticle(p);
}

void CCParticleScaleAffector::EffectParticle(CCParticle* p, float dt) {
    const float age = p->AgeFraction();
    // Growth in the last step is cut to the life left.
    const float step = std::min(dt, p->timeToLive);
    // Sizes stop at zero: from 10 at rate -64, a step of 0.1 leaves 3.6, while a step of 0.2 would
    // give -2.8 and is raised to 0.
    auto apply = [&](float& size, float value) { size = std::max(0.0f, fixed_ ? value : size + step * value); };
    if (allScale_) {
        // One evaluation serves all three sizes, and x_, y_ and z_ are ignored in this mode.
        const float value = Eval(xyz_, age, 64);
        apply(p->width, value);
        apply(p->height, value);
        apply(p->depth, value);
        return;
    }
    // An axis whose slot is empty keeps its size.
    if (x_) apply(p->width, x_->GetValue(age));
    if (y_) apply(p->height, y_->GetValue(age));
    if (z_) apply(p->depth, z_->GetValue(age));
}

/*
 * Pushes particles along a fixed vector by changing their velocity, with a strength read from a
 * dynamic slot at the particle's age. Vector and mode are plain settings; their names must stay
 * the same in the setter, the getter and the saved-name list, or a saved value would not find its
 * way back.
 */
#include "particle/affectors/LinearForceAffector.h"

#include <algorithm>
#include <cstring>

#include "particle/ParticleHelper.h"

bool CCParticleLinearForceAffector::SetAttribute(const char* name, const char* text) {
    if (!std::strcmp(name, "force_vector")) vector_ = CCParticleHelper::ParseVec3(text);
    else if (!std::strcmp(name, "froce_app")) application_ = CCParticleHelper::ParseInt(text);
    else return CCParticleAffector::SetAttribute(name, text);
    return true;
}

bool CCParticleLinearForceAffector::GetAttributeText(const char* name, std::string& out) const {
    if (!std::strcmp(name, "force_vector")) out = CCParticleHelper::FormatVec3(vector_);
    else if (!std::strcmp(name, "froce_app")) out = std::to_string(application_);
    else return CCParticleAffector::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleLinearForceAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    names.insert(names.end(), {"force_vector", "froce_app"});
    return names;
}

void CCParticleLinearForceAffector::CopyOwnTo(CCParticleAffector* other) const {
    auto* copy = static_cast<CCParticleLinearForceAffector*>(other);
    copy->vector_ = vector_;
    copy->application_ = application_;
}

void CCParticleLinearForceAffector::EffectParticle(CCParticle* p, float dt) {
    // vector_ is not normalised, so its length multiplies the strength.
    const CCVec3 f = vector_ * Eval(force_, p->AgeFraction(), 0);
    // Mode 1 accelerates: strength 100 and dt 0.1 add 10 along a unit vector, and the last step is
    // cut to the life left. Other modes average the velocity with f regardless of dt, so from rest
    // a force of 100 gives 50, then 75.
    if (application_ == 1) p->direction += f * std::min(dt, p->timeToLive);
    else p->direction = (p->direction + f) * 0.5f;
}

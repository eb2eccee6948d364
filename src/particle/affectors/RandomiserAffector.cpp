/*
 * Shakes particles by a random amount on each call, either in their velocity or straight in their
 * position. The deviation is a per-axis limit in multiples of the technique's default sizes, which
 * is why EffectParticle needs technique_ to be set. The limits can be given together or axis by
 * axis.
 */
#include "particle/affectors/RandomiserAffector.h"

#include <cstring>

#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"

bool CCParticleRandomiserAffector::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "max_deviation")) deviation_ = H::ParseVec3(text, deviation_);
    else if (!std::strcmp(name, "max_deviation_x")) deviation_.x = H::ParseReal(text);
    else if (!std::strcmp(name, "max_deviation_y")) deviation_.y = H::ParseReal(text);
    else if (!std::strcmp(name, "max_deviation_z")) deviation_.z = H::ParseReal(text);
    else if (!std::strcmp(name, "is_random_direction")) randomDirection_ = H::ParseBool(text);
    else return CCParticleAffector::SetAttribute(name, text);
    return true;
}

bool CCParticleRandomiserAffector::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "max_deviation")) out = H::FormatVec3(deviation_);
    else if (!std::strcmp(name, "max_deviation_x")) out = H::FormatReal(deviation_.x);
    else if (!std::strcmp(name, "max_deviation_y")) out = H::FormatReal(deviation_.y);
    else if (!std::strcmp(name, "max_deviation_z")) out = H::FormatReal(deviation_.z);
    else if (!std::strcmp(name, "is_random_direction")) out = H::FormatBool(randomDirection_);
    else return CCParticleAffector::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleRandomiserAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    // The per-axis names are left out because max_deviation already carries all three values.
    names.insert(names.end(), {"max_deviation", "is_random_direction"});
    return names;
}

void CCParticleRandomiserAffector::CopyOwnTo(CCParticleAffector* other) const {
    // The cast is unchecked, so other has to be a randomiser too.
    auto* copy = static_cast<CCParticleRandomiserAffector*>(other);
    copy->deviation_ = deviation_;
    copy->randomDirection_ = randomDirection_;
}

void CCParticleRandomiserAffector::EffectParticle(CCParticle* p, float dt) {
    using H = CCParticleHelper;
    // Each axis gets its own draw between minus and plus its deviation. With deviation 1, default
    // width 64 and dt 0.1, x changes by at most 6.4 in one call.
    const CCVec3 change{H::RangeRandom(-deviation_.x, deviation_.x) * technique_->GetDefaultWidth(),
                        H::RangeRandom(-deviation_.y, deviation_.y) * technique_->GetDefaultHeight(),
                        H::RangeRandom(-deviation_.z, deviation_.z) * technique_->GetDefaultDepth()};
    // Added to the velocity, the changes build up and go on carrying the particle; added to the
    // position, they shift it once and leave its course as it was.
    if (randomDirection_) p->direction += change * dt;
    else p->position += change * dt;
}

/*
 * Rotates a particle's position and direction about an axis by its speed times dt. The rotation is
 * built per particle because the speed is evaluated at that particle's age. The centre is the
 * origin in local space and the technique's world position otherwise.
 */
#include "particle/affectors/VortexAffector.h"

#include <cstring>

#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"

bool CCParticleVortexAffector::SetAttribute(const char* name, const char* text) {
    if (std::strcmp(name, "vortex_vec") != 0) return CCParticleAffector::SetAttribute(name, text);
    const CCVec3 axis = CCParticleHelper::ParseVec3(text);
    // A zero vector has no direction to turn about, so the previous axis stays, yet the name still
    // counts as handled.
    if (!axis.IsZero()) axis_ = axis;
    return true;
}

bool CCParticleVortexAffector::GetAttributeText(const char* name, std::string& out) const {
    if (std::strcmp(name, "vortex_vec") != 0) return CCParticleAffector::GetAttributeText(name, out);
    out = CCParticleHelper::FormatVec3(axis_);
    return true;
}

std::vector<std::string> CCParticleVortexAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    names.push_back("vortex_vec");
    return names;
}

void CCParticleVortexAffector::CopyOwnTo(CCParticleAffector* other) const {
    static_cast<CCParticleVortexAffector*>(other)->axis_ = axis_;
}

void CCParticleVortexAffector::EffectParticle(CCParticle* p, float dt) {
    // The angle is in degrees: a speed of 60 over a dt of 0.5 turns by 30.
    const eng::Mat4 turn = eng::Mat4::rotationAxis(axis_.x, axis_.y, axis_.z, Eval(speed_, p->AgeFraction(), 0) * dt);
    const CCVec3 centre = technique_->IsLocalSpace() ? CCVec3{} : technique_->GetWorldPosition();
    p->position = centre + TransformDirection(turn, p->position - centre);
    p->direction = TransformDirection(turn, p->direction);
}

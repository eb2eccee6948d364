/*
 * Spins particles at a speed that is either a curve over age or one number shared by the
 * particles. OnDynChanged takes that number when the speed slot changes, InitParticle sets the
 * start angle, and EffectParticle advances it.
 */
#include "particle/affectors/RotationAffector.h"

#include <cstring>

// A curved speed is passed over here because it has to be read at each particle's own age.
void CCParticleRotationAffector::OnDynChanged(const char* name) {
    if (!std::strcmp(name, "rot_speed") && speed_ && speed_->GetKind() != DynamicAttribute::kCurved)
        fixedSpeed_ = speed_->GetValue(0);
}

bool CCParticleRotationAffector::SetAttribute(const char* name, const char* text) {
    return CCParticleAffector::SetAttribute(name, text);
}

bool CCParticleRotationAffector::GetAttributeText(const char* name, std::string& out) const {
    return CCParticleAffector::GetAttributeText(name, out);
}

std::vector<std::string> CCParticleRotationAffector::SavedSettingNames() const {
    return CCParticleAffector::SavedSettingNames();
}

void CCParticleRotationAffector::CopyOwnTo(CCParticleAffector* other) const {
    // The number itself is copied, as EffectParticle relies on it whenever the speed is not
    // curved.
    static_cast<CCParticleRotationAffector*>(other)->fixedSpeed_ = fixedSpeed_;
}

void CCParticleRotationAffector::InitParticle(CCParticle* p) { p->rotation = Eval(start_, 0, 0); }

void CCParticleRotationAffector::EffectParticle(CCParticle* p, float dt) {
    const float speed =
        speed_ && speed_->GetKind() == DynamicAttribute::kCurved ? speed_->GetValue(p->AgeFraction()) : fixedSpeed_;
    p->rotation += speed * dt;
    // 350 plus 20 gives 370, which wraps to 10; exactly 360 stays.
    if (p->rotation > 360) p->rotation -= 360;
}

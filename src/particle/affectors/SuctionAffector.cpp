/*
 * Pulls particles towards a point given in the technique's own space. PreAffector carries the
 * point into world space and EffectParticle measures distances against that stored result, so
 * PreAffector has to run first or the pull aims at an outdated place. Setting names not known here
 * are passed on to the base class.
 */
#include "particle/affectors/SuctionAffector.h"

#include <cstring>

#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"

bool CCParticleSuctionAffector::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "suction_pos")) point_ = H::ParseVec3(text);
    else if (!std::strcmp(name, "suction_cv")) keepAlive_ = H::ParseBool(text);
    else if (!std::strcmp(name, "suction_type")) type_ = H::ParseInt(text);
    else return CCParticleAffector::SetAttribute(name, text);
    return true;
}

bool CCParticleSuctionAffector::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "suction_pos")) out = H::FormatVec3(point_);
    else if (!std::strcmp(name, "suction_cv")) out = H::FormatBool(keepAlive_);
    else if (!std::strcmp(name, "suction_type")) out = std::to_string(type_);
    else return CCParticleAffector::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleSuctionAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    names.insert(names.end(), {"suction_pos", "suction_cv", "suction_type"});
    return names;
}

void CCParticleSuctionAffector::CopyOwnTo(CCParticleAffector* other) const {
    auto* copy = static_cast<CCParticleSuctionAffector*>(other);
    copy->point_ = point_;
    copy->keepAlive_ = keepAlive_;
    copy->type_ = type_;
}

void CCParticleSuctionAffector::PreAffector(float) {
    worldPoint_ = TransformPoint(technique_->GetWorldTransform(), point_);
}

void CCParticleSuctionAffector::EffectParticle(CCParticle* p, float dt) {
    // Particles of a technique in world space are already in world coordinates.
    const CCVec3 at = technique_->IsLocalSpace() ? TransformPoint(technique_->GetWorldTransform(), p->position)
                                                 : p->position;
    const CCVec3 d = worldPoint_ - at;
    const float squared = d.SquaredLength();
    // The distance is compared squared, so 64 means 8 units. A particle 5 units away (25) gets a
    // negative time to live and no pull, unless keepAlive_ lets it carry on.
    if (squared < 64 && !keepAlive_) {
        p->timeToLive = -1;
        return;
    }
    if (squared < 1e-12f) return;  // at the point itself: no direction to pull in
    // The pull does not weaken with distance: a force of 64 over a dt of 0.1 gives 6.4 units near
    // or far.
    const CCVec3 pull = d.Normalised() * (Eval(force_, p->AgeFraction(), 0) * dt);
    // Type 1 shifts the position and leaves the direction alone, while type 0 adds to the
    // direction, so the pull accumulates there. Other values change nothing.
    if (type_ == 1) p->position += pull;
    else if (type_ == 0) p->direction += pull;
}

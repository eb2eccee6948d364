/*
 * Draws a particle back to the technique's centre with a pull that grows with the square of its
 * distance. The five tuning values sit in one struct, so the setter and getter can pick a field by
 * name and CopyOwnTo needs a single assignment. EffectParticle changes the velocity but not the
 * position, and needs technique_ to be set.
 */
#include "particle/affectors/ElasticityAffector.h"

#include <cstring>

#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"


bool CCParticleElasticityAffector::SetAttribute(const char* name, const char* text) {
    float* field = nullptr;
    if (!std::strcmp(name, "reverse_limit")) field = &s_.reverseLimit;
    else if (!std::strcmp(name, "distance_factor")) field = &s_.distanceFactor;
    else if (!std::strcmp(name, "time_start")) field = &s_.timeStart;
    else if (!std::strcmp(name, "reverse_factor")) field = &s_.reverseFactor;
    else if (!std::strcmp(name, "offset_radius")) field = &s_.offsetRadius;
    // No match means the name is not one of this class's own, so the base gets it.
    if (!field) return CCParticleAffector::SetAttribute(name, text);
    *field = CCParticleHelper::ParseReal(text);
    return true;
}

bool CCParticleElasticityAffector::GetAttributeText(const char* name, std::string& out) const {
    const float* field = nullptr;
    if (!std::strcmp(name, "reverse_limit")) field = &s_.reverseLimit;
    else if (!std::strcmp(name, "distance_factor")) field = &s_.distanceFactor;
    else if (!std::strcmp(name, "time_start")) field = &s_.timeStart;
    else if (!std::strcmp(name, "reverse_factor")) field = &s_.reverseFactor;
    else if (!std::strcmp(name, "offset_radius")) field = &s_.offsetRadius;
    if (!field) return CCParticleAffector::GetAttributeText(name, out);
    out = CCParticleHelper::FormatReal(*field);
    return true;
}

std::vector<std::string> CCParticleElasticityAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    names.insert(names.end(), {"reverse_limit", "distance_factor", "time_start", "reverse_factor", "offset_radius"});
    return names;
}

void CCParticleElasticityAffector::CopyOwnTo(CCParticleAffector* other) const {
    static_cast<CCParticleElasticityAffector*>(other)->s_ = s_;
}

void CCParticleElasticityAffector::EffectParticle(CCParticle* p, float dt) {
    using H = CCParticleHelper;
    // timeStart is compared with the time lived, not with a fraction of life.
    if (p->totalTimeToLive - p->timeToLive < s_.timeStart) return;
    // In local space, particle positions are relative to the technique, so its centre is the
    // origin.
    const CCVec3 centre = technique_->IsLocalSpace() ? CCVec3{} : technique_->GetWorldPosition();
    const CCVec3 jitter{H::RangeRandom(-1, 1), H::RangeRandom(-1, 1), H::RangeRandom(-1, 1)};
    // The jitter is drawn anew on each call, so the target wanders within a cube reaching
    // offsetRadius either way from the centre on each axis.
    const CCVec3 pull = centre - p->position + jitter * s_.offsetRadius;
    const float length = pull.Length();
    const CCVec3 n = pull.Normalised();
    // A fast particle that is not closing in on the target is damped, once per call whatever dt
    // is.
    if (p->direction.Length() > s_.reverseLimit && p->direction.Dot(n) <= 0) p->direction = p->direction * s_.reverseFactor;
    // At length 100 with factor 0.0075 and dt 0.1 this adds 100 * 100 * 0.0075 * 0.1 = 7.5 towards
    // the target.
    p->direction += n * (dt * length * length * s_.distanceFactor);
}

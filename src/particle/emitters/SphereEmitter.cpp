/*
 * Puts particles on the surface of a sphere, not inside it. InitPosition draws a direction, keeps
 * it in radial_ and scales it by the radius; InitDirection can then use the same vector to send
 * the particle outwards. The two must therefore run in that order for a particle, or it would take
 * the heading of an earlier one.
 */
#include "particle/emitters/SphereEmitter.h"

#include <cstring>

#include "particle/ParticleHelper.h"

bool CCParticleSphereEmitter::SetAttribute(const char* name, const char* text) {
    if (!std::strcmp(name, "sphere_radius")) radius_ = CCParticleHelper::ParseReal(text);
    else if (!std::strcmp(name, "sphere_aotu_dir")) autoDirection_ = CCParticleHelper::ParseBool(text);
    else return CCParticleEmitter::SetAttribute(name, text);
    return true;
}

bool CCParticleSphereEmitter::GetAttributeText(const char* name, std::string& out) const {
    if (!std::strcmp(name, "sphere_radius")) out = CCParticleHelper::FormatReal(radius_);
    else if (!std::strcmp(name, "sphere_aotu_dir")) out = CCParticleHelper::FormatBool(autoDirection_);
    else return CCParticleEmitter::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleSphereEmitter::SavedSettingNames() const {
    auto names = CCParticleEmitter::SavedSettingNames();
    names.insert(names.end(), {"sphere_radius", "sphere_aotu_dir"});
    return names;
}

void CCParticleSphereEmitter::CopyAttributesTo(CCParticleEmitter* other) const {
    CCParticleEmitter::CopyAttributesTo(other);
    // An emitter of another type takes just the base settings copied above.
    if (auto* sphere = dynamic_cast<CCParticleSphereEmitter*>(other)) {
        sphere->radius_ = radius_;
        sphere->autoDirection_ = autoDirection_;
    }
}

void CCParticleSphereEmitter::InitPosition(CCParticle* p) {
    using H = CCParticleHelper;
    // The draw falls in a cube, and normalising it below discards its length, so the radius alone
    // decides the distance from the centre.
    const CCVec3 v{H::RangeRandom(-1, 1), H::RangeRandom(-1, 1), H::RangeRandom(-1, 1)};
    // A draw at the very centre has no direction; it points along x.
    radial_ = v.IsZero() ? CCVec3{1, 0, 0} : v.Normalised();
    p->position = position + radial_ * radius_;
}

void CCParticleSphereEmitter::InitDirection(CCParticle* p) {
    if (!autoDirection_) {
        CCParticleEmitter::InitDirection(p);
        return;
    }
    // The perpendicular gives Deviate a reference for tilting the outward direction by the
    // emitter's angle, evaluated at the current phase.
    p->direction = Deviate(radial_, radial_.Perpendicular(), Eval(angle_, Phase(), 0));
}

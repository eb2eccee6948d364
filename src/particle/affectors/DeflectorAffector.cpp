/*
 * Bounces a particle when a step of dt along its velocity would reach or cross a plane given by a
 * point and a normal. The settings methods handle those two vectors, and EffectParticle combines
 * them with the bounce slot to change both position and velocity. The normal is kept at unit
 * length so that dot products with it are distances.
 */
#include "particle/affectors/DeflectorAffector.h"

#include <cstring>

#include "particle/ParticleHelper.h"

bool CCParticleDeflectorAffector::SetAttribute(const char* name, const char* text) {
    if (!std::strcmp(name, "plane_point")) {
        point_ = CCParticleHelper::ParseVec3(text);
    } else if (!std::strcmp(name, "plane_normal")) {
        const CCVec3 n = CCParticleHelper::ParseVec3(text);
        // A zero normal defines no plane, so it is ignored and the previous one stays.
        if (!n.IsZero()) normal_ = n.Normalised();
    } else {
        return CCParticleAffector::SetAttribute(name, text);
    }
    return true;
}

bool CCParticleDeflectorAffector::GetAttributeText(const char* name, std::string& out) const {
    if (!std::strcmp(name, "plane_point")) out = CCParticleHelper::FormatVec3(point_);
    else if (!std::strcmp(name, "plane_normal")) out = CCParticleHelper::FormatVec3(normal_);
    else return CCParticleAffector::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleDeflectorAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    names.insert(names.end(), {"plane_point", "plane_normal"});
    return names;
}

void CCParticleDeflectorAffector::CopyOwnTo(CCParticleAffector* other) const {
    auto* copy = static_cast<CCParticleDeflectorAffector*>(other);
    copy->point_ = point_;
    copy->normal_ = normal_;
}

void CCParticleDeflectorAffector::EffectParticle(CCParticle* p, float dt) {
    const CCVec3 move = p->direction * dt;
    if (move.Length() < 0.000001f) return;
    const float offset = -normal_.Dot(point_);
    const float s = normal_.Dot(p->position) + offset;
    const float k = normal_.Dot(move);
    // s is the signed distance from the plane before the step and s + k the one after it, so a
    // bounce needs a start on the normal's side. The k == 0 test also protects the division below.
    if (!(s >= -0.000001f && s + k <= 0) || k == 0) return;
    const CCVec3 toPlane = move * (s / -k);
    const float bounce = Eval(bounce_, p->AgeFraction(), 0);
    // With normal (0, 1, 0) through the origin, y = 1, a move of -3 and bounce 0.5: toPlane is -1,
    // the remaining 2 come back as 1, and y ends at 1.
    p->position = p->position + toPlane + (toPlane - move) * bounce;
    p->direction = (p->direction - normal_ * (2 * p->direction.Dot(normal_))) * bounce;
}

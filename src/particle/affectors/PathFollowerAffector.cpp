/*
 * Places a particle on a spline at the point matching its age fraction. Settings, saving and
 * copying work on points_, and spline_ is derived from it, so a change to points_ has to be
 * followed by Rebuild. EffectParticle then samples the spline.
 */
#include "particle/affectors/PathFollowerAffector.h"

#include <algorithm>
#include <cstring>

#include "particle/ParticleHelper.h"

void CCPathFollowerAffector::Rebuild() {
    spline_.Clear();
    for (const CCVec3& p : points_) spline_.AddPoint({p.x, p.y, p.z});
    spline_.RecalcTangents();
}

bool CCPathFollowerAffector::SetAttribute(const char* name, const char* text) {
    if (!std::strcmp(name, "pf_pos")) {
        // Extends the path by one point, whereas pf_pos_list starts it afresh.
        points_.push_back(CCParticleHelper::ParseVec3(text));
    } else if (!std::strcmp(name, "pf_pos_list")) {
        points_.clear();
        for (const std::string& item : CCParticleHelper::SplitList(text ? text : ""))
            points_.push_back(CCParticleHelper::ParseVec3(item.c_str()));
    } else {
        return CCParticleAffector::SetAttribute(name, text);
    }
    Rebuild();
    return true;
}

bool CCPathFollowerAffector::GetAttributeText(const char* name, std::string& out) const {
    if (std::strcmp(name, "pf_pos_list") != 0) return CCParticleAffector::GetAttributeText(name, out);
    out.clear();
    for (size_t i = 0; i < points_.size(); ++i) out += (i ? "|" : "") + CCParticleHelper::FormatVec3(points_[i]);
    return true;
}

std::vector<std::string> CCPathFollowerAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    // An empty path is left out of the saved settings.
    if (!points_.empty()) names.push_back("pf_pos_list");
    return names;
}

void CCPathFollowerAffector::CopyOwnTo(CCParticleAffector* other) const {
    auto* copy = static_cast<CCPathFollowerAffector*>(other);
    copy->points_ = points_;
    // The copy derives its own spline from the points it has just received.
    copy->Rebuild();
}

void CCPathFollowerAffector::EffectParticle(CCParticle* p, float) {
    if (points_.empty()) return;
    // The cap keeps the sample within the path: an age fraction of 1.2 is read as 1.
    const SplinePoint at = spline_.Interpolate(double(std::min(p->AgeFraction(), 1.0f)));
    // The position is replaced, not offset, so wherever the particle was before this call has no
    // effect on the result.
    p->position = {at.x, at.y, at.z};
}

/*
 * Drives one affector through an update and keeps the settings common to the kinds.
 * ProcessParticles advances a clock that wraps at the system's cycle, stops outside the start/end
 * window, then calls PreAffector once and passes the active list to AffectAll, which gives each
 * fitting particle to EffectParticle. Settings come in and go out as text by name; a name not
 * handled here falls through to the base's dynamic attributes.
 */
#include "particle/ParticleAffector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "particle/MyParticleSystem.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"

bool CCParticleAffector::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    // Repeated exclude_emitter settings add up, while exclude_list replaces whatever was collected
    // before it.
    if (!std::strcmp(name, "name")) name_ = text ? text : "";
    else if (!std::strcmp(name, "exclude_emitter")) excluded_.emplace_back(text ? text : "");
    else if (!std::strcmp(name, "exclude_list")) excluded_ = H::SplitList(text ? text : "");
    else if (!std::strcmp(name, "affect_start")) start_ = H::ParseReal(text);
    else if (!std::strcmp(name, "affect_end")) end_ = H::ParseReal(text);
    else if (!std::strcmp(name, "affect_enable")) enabled_ = H::ParseBool(text);
    else return CCParticleAttribute::SetAttribute(name, text);
    return true;
}

bool CCParticleAffector::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "name")) {
        out = name_;
    } else if (!std::strcmp(name, "exclude_list")) {
        out.clear();
        for (size_t i = 0; i < excluded_.size(); ++i) out += (i ? "|" : "") + excluded_[i];
    } else if (!std::strcmp(name, "affect_start")) {
        out = H::FormatReal(start_);
    } else if (!std::strcmp(name, "affect_end")) {
        out = H::FormatReal(end_);
    } else if (!std::strcmp(name, "affect_enable")) {
        out = H::FormatBool(enabled_);
    } else {
        return CCParticleAttribute::GetAttributeText(name, out);
    }
    return true;
}

std::vector<std::string> CCParticleAffector::SavedSettingNames() const {
    std::vector<std::string> names = {"name"};
    if (!excluded_.empty()) names.push_back("exclude_list");
    names.insert(names.end(), {"affect_start", "affect_end", "affect_enable"});
    return names;
}

// Matches by the emitter's name, so a particle with no emitter is never excluded.
bool CCParticleAffector::IsExcluded(const CCParticle* p) const {
    if (!p->emitter) return false;
    const std::string& emitterName = p->emitter->GetName();
    return std::find(excluded_.begin(), excluded_.end(), emitterName) != excluded_.end();
}

void CCParticleAffector::ProcessParticles(float dt) {
    if (!technique_ || !enabled_) return;
    const CCMyParticleSystem* system = technique_->GetParentSystem();
    // Without a parent system the cycle counts as 3 seconds.
    const float cycle = system ? system->GetCycleTotalTime() : 3.0f;
    // A cycle too short to divide by keeps the clock at 0.
    if (cycle >= 0.00001f) time_ = std::fmod(time_ + std::fmod(dt, cycle), cycle);
    // The window is given in fractions of the cycle, both ends included: start 0.25 and end 0.5 of
    // a 4 s cycle run from 1 s to 2 s. The clock has already moved on, so it keeps time outside
    // the window too.
    if (time_ < start_ * cycle || time_ > end_ * cycle) return;
    PreAffector(dt);
    AffectAll(technique_->ActiveParticles(), dt);
}

void CCParticleAffector::AffectAll(const CCParticleList& particles, float dt) {
    for (CCParticle* p : particles) {
        if (IsFitParticle(p)) EffectParticle(p, dt);
    }
}

// The clock, weight, type and parent technique stay the target's own.
void CCParticleAffector::CopyAttributesTo(CCParticleAffector* other) const {
    other->name_ = name_;
    other->excluded_ = excluded_;
    other->start_ = start_;
    other->end_ = end_;
    other->enabled_ = enabled_;
    CopyDynAttributesTo(other);
    CopyOwnTo(other);
}

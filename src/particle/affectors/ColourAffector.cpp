/*
 * Gives a particle a colour by interpolating between timed keys at its age fraction. Text settings
 * feed AddKey, which keeps keys_ sorted by time; EffectParticle walks that order, and the getter
 * writes the keys back as the list SetAttribute reads. IsFitParticle has to pass a particle first,
 * because EffectParticle indexes keys_ without testing for an empty list.
 */
#include "particle/affectors/ColourAffector.h"

#include <algorithm>
#include <cstring>

#include "particle/ParticleHelper.h"

void CCParticleColourAffector::AddKey(const char* text) {
    float v[5] = {0, 1, 1, 1, 1};  // missing colour components are 1
    if (CCParticleHelper::ParseReals(text, v, 5) < 1) return;
    const Key key{v[0], {v[1], v[2], v[3], v[4]}};
    // upper_bound places a key after those with an equal time, so keys sharing a time keep the
    // order they were given in.
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key, [](const Key& a, const Key& b) { return a.time < b.time; });
    keys_.insert(at, key);
}

bool CCParticleColourAffector::SetAttribute(const char* name, const char* text) {
    if (!std::strcmp(name, "time_colour")) {
        AddKey(text);
    } else if (!std::strcmp(name, "time_colour_list")) {
        // A list replaces the keys held so far, while a single time_colour adds to them.
        keys_.clear();
        for (const std::string& item : CCParticleHelper::SplitList(text ? text : "")) AddKey(item.c_str());
    } else {
        return CCParticleAffector::SetAttribute(name, text);
    }
    return true;
}

bool CCParticleColourAffector::GetAttributeText(const char* name, std::string& out) const {
    if (std::strcmp(name, "time_colour_list") != 0) return CCParticleAffector::GetAttributeText(name, out);
    out.clear();
    for (size_t i = 0; i < keys_.size(); ++i) {
        out += (i ? "|" : "") + CCParticleHelper::FormatReal(keys_[i].time) + " " +
               CCParticleHelper::FormatColour(keys_[i].colour);
    }
    return true;
}

std::vector<std::string> CCParticleColourAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    names.push_back("time_colour_list");
    return names;
}

void CCParticleColourAffector::CopyOwnTo(CCParticleAffector* other) const {
    static_cast<CCParticleColourAffector*>(other)->keys_ = keys_;
}

bool CCParticleColourAffector::IsFitParticle(const CCParticle* p) const {
    return !keys_.empty() && CCParticleAffector::IsFitParticle(p);
}

void CCParticleColourAffector::EffectParticle(CCParticle* p, float) {
    const float age = p->AgeFraction();
    size_t k = 0;
    while (k + 1 < keys_.size() && keys_[k + 1].time <= age) ++k;
    // Before the first key and from the last one on, the colour is held, not extrapolated.
    if (k + 1 >= keys_.size() || age < keys_[k].time) {
        p->colour = keys_[k].colour;
        return;
    }
    const Key& a = keys_[k];
    const Key& b = keys_[k + 1];
    const float span = b.time - a.time;
    // With keys at 0.2 and 0.6, age 0.3 gives f = 0.1 / 0.4 = 0.25, a quarter of the way from a to
    // b.
    const float f = span > 0 ? (age - a.time) / span : 0;
    p->colour.r = a.colour.r + (b.colour.r - a.colour.r) * f;
    p->colour.g = a.colour.g + (b.colour.g - a.colour.g) * f;
    p->colour.b = a.colour.b + (b.colour.b - a.colour.b) * f;
    p->colour.a = a.colour.a + (b.colour.a - a.colour.a) * f;
}

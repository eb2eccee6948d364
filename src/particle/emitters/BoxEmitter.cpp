/*
 * Places new particles at random inside a box that is centred on the emitter position and tilted
 * by an up vector. InitPosition derives the two other box axes from that vector on the spot, so up
 * is the sole orientation setting to store, save and copy.
 */
#include "particle/emitters/BoxEmitter.h"

#include <cstring>

#include "particle/ParticleHelper.h"

bool CCParticleBoxEmitter::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "box_width")) box_.width = H::ParseReal(text);
    else if (!std::strcmp(name, "box_height")) box_.height = H::ParseReal(text);
    else if (!std::strcmp(name, "box_depth")) box_.depth = H::ParseReal(text);
    else if (!std::strcmp(name, "size")) box_.width = box_.height = box_.depth = H::ParseReal(text);
    else if (!std::strcmp(name, "box_dir")) {
        const CCVec3 d = H::ParseVec3(text);
        // Kept at unit length so that the height alone sets the extent along it; a zero vector
        // leaves the old one in place.
        if (!d.IsZero()) box_.up = d.Normalised();
    } else {
        return CCParticleEmitter::SetAttribute(name, text);
    }
    return true;
}

bool CCParticleBoxEmitter::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "box_width")) out = H::FormatReal(box_.width);
    else if (!std::strcmp(name, "box_height")) out = H::FormatReal(box_.height);
    else if (!std::strcmp(name, "box_depth")) out = H::FormatReal(box_.depth);
    else if (!std::strcmp(name, "box_dir")) out = H::FormatVec3(box_.up);
    else return CCParticleEmitter::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleBoxEmitter::SavedSettingNames() const {
    auto names = CCParticleEmitter::SavedSettingNames();
    // The shorthand "size" is missing here because it writes the three extents, which are saved
    // separately.
    names.insert(names.end(), {"box_width", "box_height", "box_depth", "box_dir"});
    return names;
}

void CCParticleBoxEmitter::CopyAttributesTo(CCParticleEmitter* other) const {
    CCParticleEmitter::CopyAttributesTo(other);
    if (auto* box = dynamic_cast<CCParticleBoxEmitter*>(other)) box->box_ = box_;
}

void CCParticleBoxEmitter::InitPosition(CCParticle* p) {
    using H = CCParticleHelper;
    // Width runs along a, height along up and depth along d.
    const CCVec3 d = box_.up.Perpendicular();
    const CCVec3 a = box_.up.Cross(d);
    const float r1 = H::RangeRandom(-1, 1), r2 = H::RangeRandom(-1, 1), r3 = H::RangeRandom(-1, 1);
    // The random factors span -1 to 1 and the extents are halved, so a width of 10 reaches 5 units
    // either side of the centre.
    p->position = position + a * (r1 * box_.width / 2) + box_.up * (r2 * box_.height / 2) + d * (r3 * box_.depth / 2);
}

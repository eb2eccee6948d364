/*
 * Places particles on a segment that starts at an offset from the emitter position. Random mode
 * draws a fraction of the segment, while stepped mode carries travelled_ from one particle to the
 * next and returns to the start once past the end. ResetData clears that progress, so a restarted
 * emitter begins at the start point.
 */
#include "particle/emitters/LineEmitter.h"

#include <cstring>

#include "particle/ParticleHelper.h"

bool CCParticleLineEmitter::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "start_point")) line_.start = H::ParseVec3(text);
    else if (!std::strcmp(name, "line_direction")) {
        const CCVec3 d = H::ParseVec3(text);
        // Not normalised, because its length is also the length of the segment. A zero vector
        // would leave no line and is ignored.
        if (!d.IsZero()) line_.direction = d;
    } else if (!std::strcmp(name, "is_randomized")) line_.randomised = H::ParseBool(text);
    else if (!std::strcmp(name, "increment")) line_.increment = H::ParseReal(text);
    else return CCParticleEmitter::SetAttribute(name, text);
    return true;
}

bool CCParticleLineEmitter::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "start_point")) out = H::FormatVec3(line_.start);
    else if (!std::strcmp(name, "line_direction")) out = H::FormatVec3(line_.direction);
    else if (!std::strcmp(name, "is_randomized")) out = H::FormatBool(line_.randomised);
    else if (!std::strcmp(name, "increment")) out = H::FormatReal(line_.increment);
    else return CCParticleEmitter::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleLineEmitter::SavedSettingNames() const {
    auto names = CCParticleEmitter::SavedSettingNames();
    names.insert(names.end(), {"start_point", "line_direction", "is_randomized", "increment"});
    return names;
}

void CCParticleLineEmitter::CopyAttributesTo(CCParticleEmitter* other) const {
    CCParticleEmitter::CopyAttributesTo(other);
    if (auto* line = dynamic_cast<CCParticleLineEmitter*>(other)) line->line_ = line_;
}

void CCParticleLineEmitter::ResetData() {
    CCParticleEmitter::ResetData();
    started_ = false;
    travelled_ = 0;
}

void CCParticleLineEmitter::InitPosition(CCParticle* p) {
    CCVec3 point;
    if (line_.randomised) {
        // The factor scales the whole direction vector, so 0 gives the start and 1 the far end.
        point = line_.start + line_.direction * CCParticleHelper::RangeRandom(0, 1);
    } else {
        // The first particle starts at the start point, each next one an increment further.
        if (started_) travelled_ += line_.increment;
        started_ = true;
        // With a length of 1 and an increment of 0.5 the distances are 0, 0.5, 1 and then 0 again,
        // since 1.5 is past the end. The test below zero sends a negative increment back to the
        // start.
        if (travelled_ > line_.direction.Length() || travelled_ < 0) travelled_ = 0;
        point = line_.start + line_.direction.Normalised() * travelled_;
    }
    // The point is relative, so moving the emitter moves the whole line with it.
    p->position = position + point;
}

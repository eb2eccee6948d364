/*
 * Starts particles at points from a list, taken as offsets from the emitter position. The list is
 * built through SetAttribute, one point at a time or as a whole, and InitPosition picks from it at
 * random or in turn using next_. The name "position" is taken over for adding points and so does
 * not reach the base class when set.
 */
#include "particle/emitters/PositionEmitter.h"

#include <cstring>

#include "particle/ParticleHelper.h"

bool CCParticlePositionEmitter::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "position")) {
        // Appends, so repeated settings build up a list, whereas position_list below replaces what
        // is there.
        points_.push_back(H::ParseVec3(text));
    } else if (!std::strcmp(name, "position_list")) {
        points_.clear();
        for (const std::string& item : H::SplitList(text ? text : "")) points_.push_back(H::ParseVec3(item.c_str()));
    } else if (!std::strcmp(name, "pos_random")) {
        random_ = H::ParseBool(text);
    } else {
        return CCParticleEmitter::SetAttribute(name, text);
    }
    return true;
}

bool CCParticlePositionEmitter::GetAttributeText(const char* name, std::string& out) const {
    if (!std::strcmp(name, "position_list")) {
        out.clear();
        for (size_t i = 0; i < points_.size(); ++i) out += (i ? "|" : "") + CCParticleHelper::FormatVec3(points_[i]);
    } else if (!std::strcmp(name, "pos_random")) {
        out = CCParticleHelper::FormatBool(random_);
    } else {
        return CCParticleEmitter::GetAttributeText(name, out);
    }
    return true;
}

std::vector<std::string> CCParticlePositionEmitter::SavedSettingNames() const {
    std::vector<std::string> names;
    // "position" would add a point here, so the emitter position is not written.
    for (const std::string& n : CCParticleEmitter::SavedSettingNames())
        if (n != "position") names.push_back(n);
    // An empty list is left out of the saved names; loading into a new emitter gives the same
    // empty list.
    if (!points_.empty()) names.push_back("position_list");
    names.push_back("pos_random");
    return names;
}

void CCParticlePositionEmitter::CopyAttributesTo(CCParticleEmitter* other) const {
    CCParticleEmitter::CopyAttributesTo(other);
    if (auto* copy = dynamic_cast<CCParticlePositionEmitter*>(other)) {
        copy->points_ = points_;
        copy->random_ = random_;
    }
}

void CCParticlePositionEmitter::ResetData() {
    CCParticleEmitter::ResetData();
    next_ = 0;
}

void CCParticlePositionEmitter::InitPosition(CCParticle* p) {
    if (points_.empty()) {
        p->position = position;
        return;
    }
    size_t index;
    if (random_) {
        index = size_t(CCParticleHelper::UnitRandom() * float(points_.size()));
        // Rounding in the float product can reach the size itself, which would index past the end.
        if (index >= points_.size()) index = points_.size() - 1;
    } else {
        // The modulo comes before the lookup because next_ may equal the size, or exceed it after
        // the list was replaced by a shorter one. Three points give 0, 1, 2, and then next_ = 3
        // wraps to 0.
        index = next_ % points_.size();
        next_ = index + 1;
    }
    p->position = position + points_[index];
}

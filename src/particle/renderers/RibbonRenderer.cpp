/*
 * Maps the ribbon settings to and from text by attribute name and passes other names to the base
 * class. Changes to the element or chain count only raise rebuild_, and the next Draw that has a
 * texture resizes the storage. Width and colour are read as elements are added and the rates of
 * change at each build, so these need no rebuild. A new setting has to be added to the setter, the
 * getter, the list of saved names and CopyOwnTo alike.
 */
#include "particle/renderers/RibbonRenderer.h"

#include <algorithm>
#include <cstring>

#include "particle/ParticleHelper.h"

bool CCRibbonParticleRenderer::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "ribbon_width")) {
        width_ = H::ParseReal(text);
    } else if (!std::strcmp(name, "ribbon_length")) {
        // The minimum keeps the segment length, by which Extend divides, above zero: at least 32 /
        // 200 = 0.16.
        length_ = std::max(H::ParseReal(text), 32.0f);
    } else if (!std::strcmp(name, "ribbon_max_element")) {
        maxElements_ = std::clamp(H::ParseInt(text), 5, 200);
        rebuild_ = true;
    } else if (!std::strcmp(name, "ribbon_uv_dir")) {
        uvDirection_ = H::ParseInt(text);
    } else if (!std::strcmp(name, "ribbon_colour")) {
        colour_ = H::ParseColour(text);
    } else if (!std::strcmp(name, "ribbon_change_color")) {
        changeColour_ = H::ParseColour(text);
    } else if (!std::strcmp(name, "ribbon_change_width")) {
        changeWidth_ = H::ParseReal(text);
    } else {
        return CCParticleRenderer::SetAttribute(name, text);
    }
    return true;
}

bool CCRibbonParticleRenderer::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "ribbon_width")) out = H::FormatReal(width_);
    else if (!std::strcmp(name, "ribbon_length")) out = H::FormatReal(length_);
    else if (!std::strcmp(name, "ribbon_max_element")) out = std::to_string(maxElements_);
    else if (!std::strcmp(name, "ribbon_uv_dir")) out = std::to_string(uvDirection_);
    else if (!std::strcmp(name, "ribbon_colour")) out = H::FormatColour(colour_);
    else if (!std::strcmp(name, "ribbon_change_color")) out = H::FormatColour(changeColour_);
    else if (!std::strcmp(name, "ribbon_change_width")) out = H::FormatReal(changeWidth_);
    else return CCParticleRenderer::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCRibbonParticleRenderer::SavedSettingNames() const {
    auto names = CCParticleRenderer::SavedSettingNames();
    names.insert(names.end(), {"ribbon_width", "ribbon_length", "ribbon_max_element", "ribbon_uv_dir",
                               "ribbon_colour", "ribbon_change_color", "ribbon_change_width"});
    return names;
}

// A quota of 80 gives 50 chains and a negative one gives none. The raw quota is compared too, so
// going from 80 to 90 also rebuilds.
void CCRibbonParticleRenderer::NotifyParticleQuota(int quota) {
    const int chains = std::clamp(quota, 0, kMaxChains);
    if (quota != quota_ || chains != chains_) rebuild_ = true;
    quota_ = quota;
    chains_ = chains;
}

// The cast is unchecked, so other must be a ribbon renderer. Trails and chain count are not
// copied; the flag makes the copy lay out its own storage.
void CCRibbonParticleRenderer::CopyOwnTo(CCParticleRenderer* other) const {
    auto* copy = static_cast<CCRibbonParticleRenderer*>(other);
    copy->width_ = width_;
    copy->length_ = length_;
    copy->maxElements_ = maxElements_;
    copy->uvDirection_ = uvDirection_;
    copy->colour_ = colour_;
    copy->changeColour_ = changeColour_;
    copy->changeWidth_ = changeWidth_;
    copy->rebuild_ = true;
}

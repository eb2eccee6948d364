/*
 * Turns the billboard settings from text into members and back, and passes any name it doesn't
 * know to CCParticleRenderer. Type and origin are kept as indices into the two name tables, so the
 * order of the names fixes the numbers that GetBillboardType and GetBillboardOrigin return. A
 * setting added here needs a branch in both attribute methods, an entry in SavedSettingNames and a
 * line in CopyOwnTo.
 */
#include "particle/renderers/BillboardRenderer.h"

#include <cstring>

#include "particle/ParticleHelper.h"

namespace {

const char* const kTypes[] = {"point", "oriented_common", "oriented_self", "perpendicular_common",
                              "perpendicular_self"};
const char* const kOrigins[] = {"top_left",    "top_center",  "top_right",     "center_left", "center",
                                "center_right", "bottom_left", "bottom_center", "bottom_right"};

// Exact, case-sensitive search: "perpendicular_self" in kTypes gives 4, while null or unknown text
// gives -1. count must not exceed the table's length.
int IndexOf(const char* const* names, int count, const char* text) {
    for (int i = 0; i < count; ++i) {
        if (text && !std::strcmp(names[i], text)) return i;
    }
    return -1;
}

}  // namespace

bool CCBillboardParticleRenderer::SetAttribute(const char* name, const char* text) {
    if (!std::strcmp(name, "billboard_type")) {
        // An unknown type is stored as "point" and leaves the type in force.
        const int type = IndexOf(kTypes, 5, text);
        if (type >= 0) type_ = type;
        typeName_ = type >= 0 ? kTypes[type] : "point";
    } else if (!std::strcmp(name, "billboard_origin")) {
        const int origin = IndexOf(kOrigins, 9, text);
        // An unknown origin becomes 0, "top_left", not the member's initial 4, "center". origin_
        // thus stays within 0 to 8, and GetAttributeText can index kOrigins without a check.
        origin_ = origin >= 0 ? origin : 0;
    } else if (!std::strcmp(name, "billboard_rot_type")) {
        rotationType_ = text ? text : "";
    } else if (!std::strcmp(name, "billboard_common_dir")) {
        commonDirection_ = CCParticleHelper::ParseVec3(text);
    } else if (!std::strcmp(name, "billboard_common_up_dir")) {
        commonUp_ = CCParticleHelper::ParseVec3(text);
    } else {
        return CCParticleRenderer::SetAttribute(name, text);
    }
    return true;
}

bool CCBillboardParticleRenderer::GetAttributeText(const char* name, std::string& out) const {
    if (!std::strcmp(name, "billboard_type")) out = typeName_;
    else if (!std::strcmp(name, "billboard_origin")) out = kOrigins[origin_];
    else if (!std::strcmp(name, "billboard_rot_type")) out = rotationType_;
    else if (!std::strcmp(name, "billboard_common_dir")) out = CCParticleHelper::FormatVec3(commonDirection_);
    else if (!std::strcmp(name, "billboard_common_up_dir")) out = CCParticleHelper::FormatVec3(commonUp_);
    else return CCParticleRenderer::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCBillboardParticleRenderer::SavedSettingNames() const {
    auto names = CCParticleRenderer::SavedSettingNames();
    names.insert(names.end(), {"billboard_type", "billboard_origin", "billboard_rot_type", "billboard_common_dir",
                               "billboard_common_up_dir"});
    return names;
}

// other must be a billboard renderer, as the cast is unchecked. The render buffer has a single
// owner and is not shared with the copy.
void CCBillboardParticleRenderer::CopyOwnTo(CCParticleRenderer* other) const {
    auto* copy = static_cast<CCBillboardParticleRenderer*>(other);
    copy->type_ = type_;
    // Copied apart from type_ because the two can differ: "oriented_self" followed by an unknown
    // type leaves index 2 with the text "point".
    copy->typeName_ = typeName_;
    copy->origin_ = origin_;
    copy->rotationType_ = rotationType_;
    copy->commonDirection_ = commonDirection_;
    copy->commonUp_ = commonUp_;
}

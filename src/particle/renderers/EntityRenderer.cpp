/*
 * Turns the mesh settings from text into members and back, and sizes the entity pool from the
 * particle quota. Most settings are read while updating or drawing, so a change shows on existing
 * entities. mesh_name differs: it is turned into a path only when the quota changes, just before
 * MakeEntities builds the pool.
 */
#include "particle/renderers/EntityRenderer.h"

#include <cstring>

#include "particle/ParticleDataManager.h"
#include "particle/ParticleHelper.h"

// Both scroll speeds start as a fixed 0, because UpdateParticleSystem calls GetValue on them
// without a null check.
CCEntityParticleRenderer::CCEntityParticleRenderer()
    : CCParticleRenderer("Entity"), scrollU_(new DynamicAttributeFixed(0)), scrollV_(new DynamicAttributeFixed(0)) {}

bool CCEntityParticleRenderer::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "mesh_name")) {
        meshName_ = text ? text : "";
    } else if (!std::strcmp(name, "entity_axis")) {
        const CCVec3 axis = H::ParseVec3(text);
        // A zero vector has no direction to normalise, so it falls back to the Y axis; 0, 0, 5
        // becomes 0, 0, 1.
        axis_ = axis.IsZero() ? CCVec3{0, 1, 0} : axis.Normalised();
    } else if (!std::strcmp(name, "u_cycle")) {
        uRepeat_ = H::ParseBool(text);
    } else if (!std::strcmp(name, "v_cycle")) {
        vRepeat_ = H::ParseBool(text);
    } else if (!std::strcmp(name, "offset_u")) {
        offsetU_ = H::ParseReal(text);
    } else if (!std::strcmp(name, "offset_v")) {
        offsetV_ = H::ParseReal(text);
    } else if (!std::strcmp(name, "anim_loop")) {
        animLoop_ = H::ParseBool(text);
        // Makes the next Draw that has a usable mesh pass the new loop setting to the existing
        // entities.
        animationPending_ = true;
    } else {
        return CCParticleRenderer::SetAttribute(name, text);
    }
    return true;
}

bool CCEntityParticleRenderer::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "mesh_name")) out = meshName_;
    else if (!std::strcmp(name, "entity_axis")) out = H::FormatVec3(axis_);
    else if (!std::strcmp(name, "u_cycle")) out = H::FormatBool(uRepeat_);
    else if (!std::strcmp(name, "v_cycle")) out = H::FormatBool(vRepeat_);
    else if (!std::strcmp(name, "offset_u")) out = H::FormatReal(offsetU_);
    else if (!std::strcmp(name, "offset_v")) out = H::FormatReal(offsetV_);
    else if (!std::strcmp(name, "anim_loop")) out = H::FormatBool(animLoop_);
    else return CCParticleRenderer::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCEntityParticleRenderer::SavedSettingNames() const {
    auto names = CCParticleRenderer::SavedSettingNames();
    names.insert(names.end(),
                 {"mesh_name", "entity_axis", "u_cycle", "v_cycle", "offset_u", "offset_v", "anim_loop"});
    return names;
}

void CCEntityParticleRenderer::NotifyParticleQuota(int quota) {
    // Compared before the base call, which takes over the new quota.
    const bool changed = quota != quota_;
    CCParticleRenderer::NotifyParticleQuota(quota);
    // An unchanged quota keeps the entities and the slots particles hold in them. Templates never
    // build entities.
    if (!changed || InTemplate()) return;
    // One slot per quota unit; the entities themselves come with mesh drawing.
    slots_ = quota > 0 ? quota : 0;
    meshPath_ = meshName_.empty() ? "" : CCParticleDataManager::SharedParticleDataMgr()->GetMeshRootPath() + meshName_;
    MakeEntities();
}

// other must be an entity renderer, as the cast is unchecked. Slots, mesh path and entities stay
// behind; the copy builds its own when it is told its quota. The scroll speeds are not copied here
// but are exposed through DynSlots.
void CCEntityParticleRenderer::CopyOwnTo(CCParticleRenderer* other) const {
    auto* copy = static_cast<CCEntityParticleRenderer*>(other);
    copy->meshName_ = meshName_;
    copy->axis_ = axis_;
    copy->uRepeat_ = uRepeat_;
    copy->vRepeat_ = vRepeat_;
    copy->offsetU_ = offsetU_;
    copy->offsetV_ = offsetV_;
    copy->animLoop_ = animLoop_;
}

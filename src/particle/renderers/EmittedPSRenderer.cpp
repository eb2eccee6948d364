/*
 * Handles the ps_template setting and the particle quota, the two inputs that decide which
 * embedded systems exist. In a template only the name is stored; elsewhere a new name replaces the
 * systems at once.
 */
#include "particle/renderers/EmittedPSRenderer.h"

#include <algorithm>
#include <cstring>

#include "particle/MyParticleSystem.h"
#include "particle/ParticleTechnique.h"

bool CCEmittedPSParticleRenderer::SetAttribute(const char* name, const char* text) {
    if (std::strcmp(name, "ps_template") != 0) return CCParticleRenderer::SetAttribute(name, text);
    const std::string value = text ? text : "";
    if (InTemplate()) {
        template_ = value;
        return true;
    }
    // An effect never embeds itself.
    const CCMyParticleSystem* owner = technique_ ? technique_->GetParentSystem() : nullptr;
    // Refused names also return true, since the setting itself was recognised. An unchanged name
    // stops here too, so running systems are not restarted.
    if (value == template_ || (owner && value == owner->GetTemplateName()) || OnOwnerChain(value)) return true;
    template_ = value;
    // Must precede MakeSystems, which only fills up to the quota and would keep systems of the old
    // template. canRender_ must be set by then as well, or nothing is made.
    DropSystems();
    canRender_ = !template_.empty();
    MakeSystems();
    return true;
}

bool CCEmittedPSParticleRenderer::GetAttributeText(const char* name, std::string& out) const {
    if (std::strcmp(name, "ps_template") != 0) return CCParticleRenderer::GetAttributeText(name, out);
    out = template_;
    return true;
}

std::vector<std::string> CCEmittedPSParticleRenderer::SavedSettingNames() const {
    auto names = CCParticleRenderer::SavedSettingNames();
    names.push_back("ps_template");
    return names;
}

void CCEmittedPSParticleRenderer::NotifyParticleQuota(int quota) {
    // A quota of 50 becomes 20 and -3 becomes 0.
    CCParticleRenderer::NotifyParticleQuota(std::clamp(quota, 0, kMaxSystems));
    MakeSystems();
}

void CCEmittedPSParticleRenderer::CopyOwnTo(CCParticleRenderer* other) const {
    // Goes through SetAttribute so that the copy runs its own owner checks and sets canRender_.
    other->SetAttribute("ps_template", template_.c_str());
}

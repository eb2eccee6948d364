/*
 * Holds the settings shared by all renderers and turns a texture name into a full path. A renderer
 * inside a template keeps only the name; the path is built once a name is set or copied outside a
 * template.
 */
#include "particle/ParticleRenderer.h"

#include <cstring>

#include "particle/MyParticleSystem.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"

// Without a technique or a system this is false, so a renderer with no parent resolves its texture
// at once.
bool CCParticleRenderer::InTemplate() const {
    const CCMyParticleSystem* system = technique_ ? technique_->GetParentSystem() : nullptr;
    return system && system->IsTemplate();
}

bool CCParticleRenderer::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "texture_name")) {
        textureName_ = text ? text : "";
        if (!InTemplate()) SetMaterialTexture(textureName_.c_str());
    } else if (!std::strcmp(name, "mat_type")) {
        SetMaterialType(H::ParseInt(text));
    } else if (!std::strcmp(name, "add_power_ratio")) {
        addPowerRatio_ = H::ParseReal(text);
    } else {
        return CCParticleAttribute::SetAttribute(name, text);
    }
    return true;
}

bool CCParticleRenderer::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    // full_tex_name can be read but is neither set by name here nor saved, because it is derived
    // from the root path.
    if (!std::strcmp(name, "texture_name")) out = textureName_;
    else if (!std::strcmp(name, "full_tex_name")) out = fullTextureName_;
    else if (!std::strcmp(name, "mat_type")) out = std::to_string(materialType_);
    else if (!std::strcmp(name, "add_power_ratio")) out = H::FormatReal(addPowerRatio_);
    else return CCParticleAttribute::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleRenderer::SavedSettingNames() const {
    return {"texture_name", "mat_type", "add_power_ratio"};
}

void CCParticleRenderer::SetMaterialTexture(const char* name) {
    textureName_ = name ? name : "";
    fullTextureName_ = CCParticleDataManager::SharedParticleDataMgr()->GetTextureRootPath() + textureName_;
}

void CCParticleRenderer::CopyAttributesTo(CCParticleRenderer* other) const {
    other->textureName_ = textureName_;
    other->materialType_ = materialType_;
    other->addPowerRatio_ = addPowerRatio_;
    // The target's place decides, not the source's: copying from a template to a live renderer
    // builds the path here.
    if (!other->InTemplate()) other->SetMaterialTexture(textureName_.c_str());
    // Goes through the virtual setter so that a kind overriding it sees the new type.
    other->SetMaterialType(materialType_);
    CopyDynAttributesTo(other);
    CopyOwnTo(other);
}

#pragma once
// The base of the four renderer kinds: the settings every renderer has and
// the calls a technique makes into it. Until particles are drawn, renderers
// keep their settings and quota and draw nothing.
#include <string>

#include "particle/Particle.h"
#include "particle/ParticleAttribute.h"

class CCParticleTechnique;

class CCParticleRenderer : public CCParticleAttribute {
public:
    explicit CCParticleRenderer(const char* type) : type_(type) {}

    const std::string& GetType() const { return type_; }
    CCParticleTechnique* GetParent() const { return technique_; }
    void SetParent(CCParticleTechnique* technique) { technique_ = technique; }

    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;

    // Copies every setting into other, of the same type; a live copy loads its texture.
    virtual void CopyAttributesTo(CCParticleRenderer* other) const;
    virtual void Draw(const CCParticleList& active) {}
    // The technique's visual quota; kinds with fewer slots keep less.
    virtual void NotifyParticleQuota(int quota) { quota_ = quota; }
    virtual void NotityLocalSpace(bool local) { local_ = local; }
    // Full path = texture root + name.
    virtual void SetMaterialTexture(const char* name);
    virtual void ParticleExpired(CCParticle* p) {}
    virtual void SetMaterialType(int type) { materialType_ = type; }
    virtual void ResetData() {}
    virtual void UpdateParticleSystem(const CCParticleList& active, float dt) {}
    // True while the renderer keeps a dying particle on screen.
    virtual bool FadeOutParticle(CCParticle* p, float dt) { return false; }

    int GetParticleQuota() const { return quota_; }
    const std::string& GetTextureName() const { return textureName_; }
    const std::string& GetFullTextureName() const { return fullTextureName_; }
    int GetMaterialType() const { return materialType_; }
    float GetAddPowerRatio() const { return addPowerRatio_; }

protected:
    // Whether the owning technique belongs to a cached template (names only, no loads).
    bool InTemplate() const;
    // The kind's own settings copied by CopyAttributesTo.
    virtual void CopyOwnTo(CCParticleRenderer* other) const {}

    CCParticleTechnique* technique_ = nullptr;
    int quota_ = 0;

private:
    std::string type_;
    std::string textureName_;
    std::string fullTextureName_;
    int materialType_ = 0;
    float addPowerRatio_ = 0;
    bool local_ = true;
};

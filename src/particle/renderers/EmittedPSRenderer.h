#pragma once
// A whole particle system per visual particle, at most 20 of them.
#include "diag/Pooled.h"
#include <vector>

#include "particle/ParticleRenderer.h"

class CCMyParticleSystem;

class CCEmittedPSParticleRenderer final : public CCParticleRenderer, public Pooled<CCEmittedPSParticleRenderer> {
public:
    static constexpr int kMaxSystems = 20;
    CCEmittedPSParticleRenderer() : CCParticleRenderer("EmittedPS") {}
    ~CCEmittedPSParticleRenderer() override;
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    // Keeps at most 20.
    void NotifyParticleQuota(int quota) override;
    bool CanRender() const { return canRender_; }

    // Drawing (EmittedPSDrawing.cpp). Systems nest at most this deep below the top one.
    static constexpr int kMaxNesting = 2;
    void Draw(const CCParticleList& active) override;
    void ParticleExpired(CCParticle* p) override;
    void ResetData() override;
    int GetEmbeddedCount() const { return static_cast<int>(systems_.size()); }
    CCMyParticleSystem* GetEmbeddedSystem(int index) const;

protected:
    void CopyOwnTo(CCParticleRenderer* other) const override;

private:
    std::string template_;
    bool canRender_ = false;

    // Makes embedded systems up to the quota; drops them all.
    void MakeSystems();
    void DropSystems();
    // Whether name is the template of the owning system or of a system it is embedded in.
    bool OnOwnerChain(const std::string& name) const;
    std::vector<CCMyParticleSystem*> systems_;
    size_t cursor_ = 0;
    bool nestingLogged_ = false;
};

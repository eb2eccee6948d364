#pragma once
// A whole particle system per visual particle, at most 20 of them.
#include "diag/Pooled.h"
#include "particle/ParticleRenderer.h"

class CCEmittedPSParticleRenderer final : public CCParticleRenderer, public Pooled<CCEmittedPSParticleRenderer> {
public:
    static constexpr int kMaxSystems = 20;
    CCEmittedPSParticleRenderer() : CCParticleRenderer("EmittedPS") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    // Keeps at most 20.
    void NotifyParticleQuota(int quota) override;
    bool CanRender() const { return canRender_; }

protected:
    void CopyOwnTo(CCParticleRenderer* other) const override;

private:
    std::string template_;
    bool canRender_ = false;
};

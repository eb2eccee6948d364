#pragma once
// Trails that follow particles: one chain of elements per particle slot.
#include "diag/Pooled.h"
#include "particle/ParticleRenderer.h"

class CCRibbonParticleRenderer final : public CCParticleRenderer, public Pooled<CCRibbonParticleRenderer> {
public:
    static constexpr int kMaxChains = 50;
    CCRibbonParticleRenderer() : CCParticleRenderer("RibbonTrail") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    // Chains = min(quota, 50); a change asks for a rebuild.
    void NotifyParticleQuota(int quota) override;
    int GetChainCount() const { return chains_; }
    float GetSegmentLength() const { return length_ / float(maxElements_); }

protected:
    void CopyOwnTo(CCParticleRenderer* other) const override;

private:
    float width_ = 16;
    float length_ = 128;
    int maxElements_ = 50;
    int uvDirection_ = 0;
    CCColour colour_;
    CCColour changeColour_{0, 0, 0, 1};
    float changeWidth_ = 0;
    int chains_ = 0;
    bool rebuild_ = true;
};

#pragma once
// A 3D mesh entity per visual particle, one slot per quota unit.
#include <memory>

#include "diag/Pooled.h"
#include "particle/ParticleRenderer.h"

class CCEntityParticleRenderer final : public CCParticleRenderer, public Pooled<CCEntityParticleRenderer> {
public:
    CCEntityParticleRenderer();
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    void NotifyParticleQuota(int quota) override;
    int GetSlotCount() const { return slots_; }
    const std::string& GetMeshPath() const { return meshPath_; }

protected:
    DynSlotList DynSlots() override { return {{"scroll_u", &scrollU_}, {"scroll_v", &scrollV_}}; }
    void CopyOwnTo(CCParticleRenderer* other) const override;

private:
    std::string meshName_;
    std::string meshPath_;
    std::unique_ptr<DynamicAttribute> scrollU_, scrollV_;
    CCVec3 axis_{0, 1, 0};
    bool uRepeat_ = true, vRepeat_ = true;
    float offsetU_ = 0, offsetV_ = 0;
    bool animLoop_ = false;
    int slots_ = 0;
};

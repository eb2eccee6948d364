/*
 * Declares a renderer that lends mesh entities from a fixed pool to particles, linked by the index
 * in the particle's rendererSlot. Draw lends a slot, UpdateParticleSystem scrolls its texture, and
 * ParticleExpired or ResetData takes it back.
 */
#pragma once
// A 3D mesh entity per visual particle, one slot per quota unit.
#include <memory>
#include <vector>

#include "diag/Pooled.h"
#include "particle/ParticleRenderer.h"

class CCEnt3D;

class CCEntityParticleRenderer final : public CCParticleRenderer, public Pooled<CCEntityParticleRenderer> {
public:
    CCEntityParticleRenderer();
    ~CCEntityParticleRenderer() override;
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    void NotifyParticleQuota(int quota) override;
    int GetSlotCount() const { return slots_; }
    const std::string& GetMeshPath() const { return meshPath_; }

    // Drawing (EntityDrawing.cpp).
    void Draw(const CCParticleList& active) override;
    void UpdateParticleSystem(const CCParticleList& active, float dt) override;
    void ParticleExpired(CCParticle* p) override;
    void ResetData() override;
    void SetMaterialTexture(const char* name) override;
    void SetMaterialType(int type) override;
    int GetEntityCount() const { return static_cast<int>(entities_.size()); }
    CCEnt3D* GetEntity(int index) const;

protected:
    // Hands out the addresses of the owning pointers, so an attribute can be replaced in place.
    // Neither may be left null.
    DynSlotList DynSlots() override { return {{"scroll_u", &scrollU_}, {"scroll_v", &scrollV_}}; }
    void CopyOwnTo(CCParticleRenderer* other) const override;

private:
    std::string meshName_;
    // Mesh root path plus meshName_, or empty without a name; refreshed when the quota changes.
    std::string meshPath_;
    std::unique_ptr<DynamicAttribute> scrollU_, scrollV_;
    CCVec3 axis_{0, 1, 0};
    bool uRepeat_ = true, vRepeat_ = true;
    float offsetU_ = 0, offsetV_ = 0;
    bool animLoop_ = false;
    int slots_ = 0;

    // entity is a counted reference that DropEntities releases; copying a slot does not add
    // another.
    struct EntitySlot {
        CCEnt3D* entity;
        // Scroll gathered so far, without offsetU_ and offsetV_.
        float scrollU = 0, scrollV = 0;
        bool inUse = false;
    };
    void MakeEntities();
    void DropEntities();
    void ApplyAnimationSettings();
    std::vector<EntitySlot> entities_;
    // No slot below this index is free; whatever frees a slot must lower it to match.
    size_t cursor_ = 0;
    // True while animLoop_ still has to be passed to the entities.
    bool animationPending_ = false;
};

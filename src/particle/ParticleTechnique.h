#pragma once
// A technique: a pool of particles, the emitters that start them, the
// affectors that change them and the renderer that shows them. Particles move
// between the free and active lists by relinking; the pool only grows.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Node.h"
#include "particle/Particle.h"
#include "particle/ParticleAttribute.h"

class CCMyParticleSystem;
class CCParticleAffector;
class CCParticleEmitter;
class CCParticleRenderer;

class CCParticleTechnique : public eng::Node, public CCParticleAttribute {
public:
    // A new technique of parent (reference count 1).
    static CCParticleTechnique* New(CCMyParticleSystem* parent);
    ~CCParticleTechnique() override;
    const char* ScriptTypeName() const override { return "CCParticleTechnique"; }

    CCMyParticleSystem* GetParentSystem() const { return system_; }

    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;

    // Emitters in file order; null for an unregistered type.
    CCParticleEmitter* CreateEmitter(const char* type);
    // With sorted, inserted before the affectors of its weight and after the
    // lighter ones; otherwise appended. index receives its place.
    CCParticleAffector* CreateAffector(const char* type, int* index = nullptr, bool sorted = true);
    // Replaces the renderer; null for an unregistered type.
    CCParticleRenderer* CreateRender(const char* type);
    // Takes ownership of renderer (may be null), without telling it the quota.
    void SetRender(CCParticleRenderer* renderer);
    int GetNumEmitters() const { return int(emitters_.size()); }
    CCParticleEmitter* GetEmitter(int index) const;
    CCParticleEmitter* GetEmitter(const char* name) const;
    int IndexOfEmitter(const CCParticleEmitter* emitter) const;
    int GetNumAffectors() const { return int(affectors_.size()); }
    // In run order.
    CCParticleAffector* GetAffector(int index) const;
    CCParticleAffector* GetAffector(const char* name) const;
    int IndexOfAffector(const CCParticleAffector* affector) const;
    CCParticleRenderer* GetRender() const { return renderer_; }
    void DestoryEmitter(int index);
    void DestoryAffector(int index);
    void DestoryAllEmitter();
    void DestoryAllAffector();
    void DestoryRender();

    // The largest pools a file may ask for: the pool is allocated whole.
    static constexpr int kMaxQuota = 100000;
    static constexpr int kMaxEmitterQuota = 10000;
    // Also tells the renderer; cut to 0..kMaxQuota.
    void SetVisualParticleQuota(int quota);
    int GetVisualParticleQuota() const { return quota_; }
    void SetEmittedEmitterQuota(int quota) { emitterQuota_ = quota < 0 ? 0 : quota > kMaxEmitterQuota ? kMaxEmitterQuota : quota; }
    int GetEmittedEmitterQuota() const { return emitterQuota_; }
    // Also tells the renderer.
    void NotityLocalSpace(bool local);
    bool IsLocalSpace() const { return local_; }
    void SetStopEmitted(bool stop) { stopEmitting_ = stop; }
    bool IsStopEmitted() const { return stopEmitting_; }

    // Expire, emit, affect, move, then hand the particles to the renderer.
    void Update(float dt);
    // Back to the start of the cycle: every particle free, emitters and affectors reset.
    void ResetData();
    // Makes other a copy of this technique (renderer, emitters, affectors in run order).
    void CopyAttributesTo(CCParticleTechnique* other) const;

    const CCParticleList& ActiveParticles() const { return active_; }
    int GetActiveCount() const { return active_.Size(); }
    int GetPoolSize() const { return poolSize_; }
    const eng::Mat4& GetWorldTransform() const { return world_; }
    // Visited in its render group: drawn by its system unless drawn through the system node.
    void draw(const eng::Mat4& transform) override;
    // Depth ordering in a scene: the system's position, y + 1 for offset -1 and y - 1 for +1.
    eng::Vec2 getPosForZOrder() const override;
    CCVec3 GetWorldPosition() const { return {world_.m[12], world_.m[13], world_.m[14]}; }
    float GetDefaultWidth() const { return defaultWidth_; }
    float GetDefaultHeight() const { return defaultHeight_; }
    float GetDefaultDepth() const { return defaultDepth_; }
    float GetLastTimeStep() const { return lastDt_; }
    const std::string& GetName() const { return name_; }
    bool IsTechEnabled() const { return enabled_; }
    int GetDiffGroupId() const { return diffGroup_; }

private:
    explicit CCParticleTechnique(CCMyParticleSystem* parent);
    void Prepare();
    void UpdateTransforms();
    void Expire(float dt);
    void Emit(float dt);
    void EmitFrom(CCParticleEmitter* emitter, int count, float dt);
    void ApplyMotion(float dt);
    void Release(CCParticle* p);

    CCMyParticleSystem* system_;
    std::string name_;
    int quota_ = 50;
    int emitterQuota_ = 0;
    CCVec3 position_;
    CCVec3 axis_{1, 0, 0};
    float angle_ = 0;
    float defaultWidth_ = 64, defaultHeight_ = 64, defaultDepth_ = 64;
    int diffGroup_ = 0;
    bool enabled_ = true;
    bool local_ = true;
    bool stopEmitting_ = false;
    float lastDt_ = 0.0167f;

    // Pool blocks on cache-line boundaries.
    struct BlockFree {
        void operator()(CCParticle* block) const;
    };
    std::vector<std::unique_ptr<CCParticle, BlockFree>> blocks_;
    int poolSize_ = 0;
    CCParticleList free_;
    CCParticleList active_;
    std::vector<CCParticleEmitter*> emitters_;
    std::vector<CCParticleAffector*> affectors_;
    CCParticleRenderer* renderer_ = nullptr;

    // Emitted emitters: the copies made for each emitted name, their free
    // lists, and the copies now alive as particles.
    bool emittedMarked_ = false;
    std::vector<std::string> emittedNames_;
    std::map<std::string, std::vector<std::unique_ptr<CCParticleEmitter>>> emittedPool_;
    std::map<std::string, std::vector<CCParticleEmitter*>> emittedFree_;
    std::vector<CCParticleEmitter*> activeEmitted_;
    int copiesMade_ = 0;

    bool transformDirty_ = true;
    eng::Mat4 local_transform_;
    eng::Mat4 world_;
};

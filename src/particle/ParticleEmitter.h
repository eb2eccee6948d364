#pragma once
// The base of the six emitter kinds: when and how many particles to emit, and
// how a new particle starts (position and direction come from the kind). An
// emitter is a particle itself, so another emitter can emit copies of it.
#include <memory>
#include <string>

#include "particle/Particle.h"
#include "particle/ParticleAttribute.h"

class CCParticleTechnique;

class CCParticleEmitter : public CCParticle, public CCParticleAttribute {
public:
    explicit CCParticleEmitter(const char* type);
    ~CCParticleEmitter() override;

    const std::string& GetType() const { return type_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetEmittedName() const { return emittedName_; }
    CCParticleTechnique* GetParent() const { return technique_; }
    void SetParent(CCParticleTechnique* technique) { technique_ = technique; }

    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;

    // How many particles to emit in this update; advances the emitter's clock.
    int GetEmissionCount(float dt);
    // Starts a particle made by this emitter (position, direction, velocity,
    // colour, life and size at the system's cycle phase).
    void InitParticle(CCParticle* p);
    // Enabled again, clocks and carry 0.
    virtual void ResetData();
    // Copies every setting (dynamic attributes deeply) into other, of the same type.
    virtual void CopyAttributesTo(CCParticleEmitter* other) const;

    bool IsEmitted() const { return emitted_; }
    void SetEmitted(bool emitted) { emitted_ = emitted; }
    bool IsForceEmit() const { return forceEmit_; }
    bool IsEmitterEnabled() const { return active_; }
    bool IsLiveForever() const { return liveForeverSetting_; }
    const CCVec3& GetDirection() const { return emitDirection_; }
    const CCVec3& GetUp() const { return up_; }
    float GetEmissionRate() const { return rate_; }

    // The index written as "#<i>" by tools when the emitter has no name.
    int countThisUpdate = 0;

protected:
    // The kind's start position (default: the emitter position) and direction.
    virtual void InitPosition(CCParticle* p) { p->position = position; }
    virtual void InitDirection(CCParticle* p);
    // A direction turned away from base by a random angle of up to spread degrees.
    CCVec3 Deviate(const CCVec3& base, const CCVec3& up, float spread) const;
    DynSlotList DynSlots() override;
    float Phase() const;
    float CycleLength() const;
    float SpeedScale() const;

    CCParticleTechnique* technique_ = nullptr;
    std::unique_ptr<DynamicAttribute> angle_;

private:
    std::string type_;
    std::string name_;
    std::string emittedName_;
    CCVec3 emitDirection_{1, 0, 0};
    CCVec3 up_{0, 1, 0};
    float rate_ = 10;
    float startTime_ = 0;
    float endTime_ = -1;  // below 0: the system's cycle length
    bool cycle_ = true;
    bool forceEmit_ = false;
    bool liveForeverSetting_ = false;
    CCColour startColour_, endColour_;
    bool useAllSize_ = false;
    std::unique_ptr<DynamicAttribute> liveTime_, width_, height_, depth_, allSize_, velocity_;
    bool emitted_ = false;
    bool active_ = true;
    float time_ = 0;
    float carry_ = 0;
};

#pragma once
// The base of the eleven affector kinds: each update it changes the living
// particles that fit it, inside its window of the system's cycle. A technique
// runs its affectors by ascending weight.
#include <string>
#include <vector>

#include "particle/Particle.h"
#include "particle/ParticleAttribute.h"

class CCParticleTechnique;

class CCParticleAffector : public CCParticleAttribute {
public:
    CCParticleAffector(const char* type, int weight) : type_(type), weight_(weight) {}

    const std::string& GetType() const { return type_; }
    const std::string& GetName() const { return name_; }
    int GetAffectorWeight() const { return weight_; }
    CCParticleTechnique* GetParent() const { return technique_; }
    void SetParent(CCParticleTechnique* technique) { technique_ = technique; }

    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;

    // One update over the technique's active particles.
    void ProcessParticles(float dt);
    virtual void EffectParticle(CCParticle* p, float dt) = 0;
    // Whether the affector handles p (enabled, emitter not excluded, alive).
    virtual bool IsFitParticle(const CCParticle* p) const {
        return enabled_ && p->timeToLive > 0 && (excluded_.empty() || !IsExcluded(p));
    }
    // Called for each new particle that fits.
    virtual void InitParticle(CCParticle* p) {}
    // Once per update before the particles.
    virtual void PreAffector(float dt) {}
    virtual void ResetData() { time_ = 0; }
    // Copies every setting (dynamic attributes deeply) into other, of the same type.
    virtual void CopyAttributesTo(CCParticleAffector* other) const;

protected:
    // Runs EffectParticle on every particle of the list that fits.
    virtual void AffectAll(const CCParticleList& particles, float dt);
    // The same loop for a final kind T, whose calls then bind directly.
    template <class T>
    static void AffectEach(T* self, const CCParticleList& particles, float dt) {
        for (CCParticle* p : particles) {
            if (self->T::IsFitParticle(p)) self->T::EffectParticle(p, dt);
        }
    }
    // The kind's own settings copied by CopyAttributesTo.
    virtual void CopyOwnTo(CCParticleAffector* other) const {}
    CCParticleTechnique* technique_ = nullptr;

private:
    bool IsExcluded(const CCParticle* p) const;
    std::string type_;
    std::string name_;
    std::vector<std::string> excluded_;
    int weight_;
    float time_ = 0;
    float start_ = 0, end_ = 1;
    bool enabled_ = true;
};

// Declares the usual overrides of an affector kind.
#define CC_AFFECTOR_SETTINGS                                                  \
    bool SetAttribute(const char* name, const char* text) override;           \
    bool GetAttributeText(const char* name, std::string& out) const override; \
    std::vector<std::string> SavedSettingNames() const override;              \
    void EffectParticle(CCParticle* p, float dt) override;                    \
                                                                              \
protected:                                                                    \
    void CopyOwnTo(CCParticleAffector* other) const override;                 \
    void AffectAll(const CCParticleList& particles, float dt) override {      \
        AffectEach(this, particles, dt);                                      \
    }                                                                         \
                                                                              \
public:

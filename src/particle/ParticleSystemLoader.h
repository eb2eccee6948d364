#pragma once
// Receives the effect file of a system made by name. The system aborts the
// request when it goes first, so a completion always finds it alive.
#include "resource/service/IResourceLoadListner.h"

class CCMyParticleSystem;

class ParticleSystemLoader final : public IResourceLoadListner {
public:
    explicit ParticleSystemLoader(CCMyParticleSystem* system) : system_(system) {}
    void OperationCompleted(unsigned long long request_id, ResLoadInfo& info) override;
    void Free() override { delete this; }

private:
    ~ParticleSystemLoader() = default;
    CCMyParticleSystem* system_;
};

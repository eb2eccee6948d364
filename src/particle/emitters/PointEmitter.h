#pragma once
// Emits from the emitter position.
#include "particle/ParticleEmitter.h"

class CCParticlePointEmitter final : public CCParticleEmitter {
public:
    CCParticlePointEmitter() : CCParticleEmitter("Point") {}
};

// Feeds hostile bytes to the effect-file reader as an effect arriving from a
// pack would: parsed into a template, copied into a live system, simulated for
// a few steps, written back and dropped.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "eng/Ref.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    // The bytes carry no terminating zero, as bytes from the application package do not.
    CCMyParticleSystem* source = manager->ParseScriptWithData(reinterpret_cast<const char*>(data), size, "fuzz");
    if (source) {
        CCParticleHelper::SetRandomSeed(size);
        CCMyParticleSystem* system = CCMyParticleSystem::CopyData(source, nullptr);
        for (int i = 0; i < 4; ++i) {
            system->update(0.1f);
            for (int t = 0; t < system->GetNumTechniques(); ++t) {
                for (CCParticle* p : system->GetTechnique(t)->ActiveParticles()) {
                    if (std::isnan(p->position.x + p->position.y + p->position.z)) std::abort();
                }
            }
        }
        (void)manager->SaveScriptText(source);
        manager->DestoryAllTemplateSystem();
        eng::AutoreleasePool::current().drain();
    }
    return 0;
}

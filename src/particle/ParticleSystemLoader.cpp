/*
 * Ends the system's pending request first, then passes on either the loaded bytes with their
 * length or the failure.
 */
#include "particle/ParticleSystemLoader.h"

#include "particle/MyParticleSystem.h"

void ParticleSystemLoader::OperationCompleted(unsigned long long, ResLoadInfo& info) {
    system_->LoadRequestEnded();
    if (info.result != RES_LOAD_SUCCESS) {
        system_->OnXmlFileFailed();
        return;
    }
    system_->OnXmlFileFinish(reinterpret_cast<const char*>(info.data), info.len);
}

#include "app/stubs/FrameServiceStubs.h"

#include "app/FrameServices.h"
#include "diag/Log.h"
#include "eng/Ref.h"
#include "particle/ParticleDataManager.h"
#include "render/mesh/CCMeshManager.h"
#include "resource/service/ResService.h"
#include "sprite/CCResCspriteManager.h"
#include "sprite/TexDecoder.h"


eng::Ref* CreateResService() {
    // A service made earlier through sharedResService() stays the only one.
    ResService* service = ResService::Existing();
    if (service) {
        // The caller later releases what it gets, so a reused service needs a further reference;
        // otherwise that release would use up one held elsewhere.
        service->retain();
    } else {
        service = new ResService(1);
    }
    service->Start();
    return service;
}

eng::Ref* CreateTextureDecoder() {
    // A decoder made earlier through sharedTexDecoder() stays the only one.
    TexDecoder* decoder = TexDecoder::Existing();
    if (decoder) {
        decoder->retain();
    } else {
        decoder = TexDecoder::sharedTexDecoder();
    }
    decoder->Start();
    return decoder;
}

eng::Ref* CreateSpriteResManager() {
    CCResCspriteManager* manager = CCResCspriteManager::Existing();
    if (manager) {
        manager->retain();
    } else {
        manager = CCResCspriteManager::sharedCCResCspriteManger();
    }
    return manager;
}

// Shared with the managers' own accessors, as the sprite manager is.
eng::Ref* CreateSkeletonManager() {
    CCSkeleton3DManager* manager = CCSkeleton3DManager::sharedCCSkeletonManger();
    manager->retain();
    return manager;
}

eng::Ref* CreateMeshManager() {
    CCMeshManager* manager = CCMeshManager::sharedCCMeshManger();
    manager->retain();
    return manager;
}

eng::Ref* CreateParticleDataManager() {
    // Shared with SharedParticleDataMgr(), as the resource service is.
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    manager->retain();
    return manager;
}

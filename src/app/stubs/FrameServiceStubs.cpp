#include "app/stubs/FrameServiceStubs.h"

#include "app/FrameServices.h"
#include "diag/Log.h"
#include "eng/Ref.h"
#include "particle/ParticleDataManager.h"
#include "resource/service/ResService.h"
#include "sprite/CCResCspriteManager.h"
#include "sprite/TexDecoder.h"

namespace {

// A service with nothing to do each frame yet.
class IdleServiceStub final : public eng::Ref {
public:
    explicit IdleServiceStub(const char* name) { CCLog(4, "%s::Create", name); }
};

}  // namespace

eng::Ref* CreateResService() {
    // A service made earlier through sharedResService() stays the only one.
    ResService* service = ResService::Existing();
    if (service) {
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

eng::Ref* CreateSkeletonManager() {
    return new IdleServiceStub("SkeletonManagerStub");
}

eng::Ref* CreateMeshManager() {
    return new IdleServiceStub("MeshManagerStub");
}

eng::Ref* CreateParticleDataManager() {
    // Shared with SharedParticleDataMgr(), as the resource service is.
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    manager->retain();
    return manager;
}

#include "app/stubs/FrameServiceStubs.h"

#include "app/FrameServices.h"
#include "diag/Log.h"
#include "eng/Ref.h"
#include "particle/ParticleDataManager.h"
#include "resource/service/ResService.h"

namespace {

class SpriteResManagerStub final : public eng::Ref, public ISpriteResManager {
public:
    void SetDelayReleaseMemory(int megabytes) override {
        CCLog(4, "SpriteResManagerStub::SetDelayReleaseMemory %d", megabytes);
    }
};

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
    auto* decoder = new IdleServiceStub("TextureDecoderStub");
    CCLog(4, "TextureDecoderStub::Start");
    return decoder;
}

eng::Ref* CreateSpriteResManager() {
    return new SpriteResManagerStub();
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

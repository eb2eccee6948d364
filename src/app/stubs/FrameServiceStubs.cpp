#include "app/stubs/FrameServiceStubs.h"

#include "app/FrameServices.h"
#include "diag/Log.h"
#include "eng/Ref.h"

namespace {

class ResServiceStub final : public eng::Ref, public IResourceService {
public:
    explicit ResServiceStub(int mode) {
        CCLog(4, "ResServiceStub::ResServiceStub %d", mode);
        CCLog(4, "ResServiceStub::Start");
    }
    void SetGameRootPath(const std::string& path) override {
        CCLog(4, "ResServiceStub::SetGameRootPath %s", path.c_str());
    }
    void SetGameTempRootPath(const std::string& path) override {
        CCLog(4, "ResServiceStub::SetGameTempRootPath %s", path.c_str());
    }
    void StartHttpProprityThread(int count) override {
        CCLog(4, "ResServiceStub::StartHttpProprityThread %d", count);
    }
    void ReSetHttpThreadNums(int count) override {
        CCLog(4, "ResServiceStub::ReSetHttpThreadNums %d", count);
    }
};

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
    return new ResServiceStub(1);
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
    return new IdleServiceStub("ParticleDataManagerStub");
}

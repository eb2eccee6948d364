#include "app/FrameServices.h"

#include <memory>

#include "app/TimerHolder.h"
#include "app/stubs/FrameServiceStubs.h"
#include "diag/LogModule.h"
#include "eng/FrameDriver.h"
#include "eng/Ref.h"
#include "eng/Scheduler.h"

namespace {

struct Service {
    eng::Ref* (*create)();
    eng::Ref* object = nullptr;
};

// In creation order: the resource service first, then the texture decoder
// that its deliveries feed, then the resource managers.
enum { kRes, kDecoder, kSprite, kSkeleton, kMesh, kParticle, kServiceCount };
Service g_services[kServiceCount] = {
    {&CreateResService},      {&CreateTextureDecoder}, {&CreateSpriteResManager},
    {&CreateSkeletonManager}, {&CreateMeshManager},    {&CreateParticleDataManager},
};

LogModule* g_logModule = nullptr;
std::unique_ptr<TimerHolder> g_engineTimer;

// Installed when the library loads, so it is in place before the first FrameDriver::shared().
const bool g_hookInstalled = (eng::FrameDriver::setInitHook(&FrameServices::Install), true);

}  // namespace

namespace FrameServices {

void Install(eng::FrameDriver& driver) {
    if (!g_engineTimer) g_engineTimer = std::make_unique<TimerHolder>();
    if (!g_logModule) {
        g_logModule = new LogModule();
        g_logModule->Init();
    }
    for (Service& service : g_services) {
        if (!service.object) service.object = service.create();
        // Scheduled on this driver (a driver made again after destroy() gets them too).
        driver.getScheduler()->scheduleUpdateForTarget(service.object, eng::kSystemPriority, false);
    }
}

LogModule* GetLogModule() {
    return g_logModule;
}

TimerHolder* EngineTimer() {
    return g_engineTimer.get();
}

void Release() {
    eng::FrameDriver* driver = eng::FrameDriver::existing();
    for (Service& service : g_services) {
        if (!service.object) continue;
        if (driver) driver->getScheduler()->unscheduleUpdateForTarget(service.object);
        service.object->release();
        service.object = nullptr;
    }
    g_engineTimer.reset();
}

void ReleaseLogModule() {
    if (!g_logModule) return;
    g_logModule->Release();
    delete g_logModule;
    g_logModule = nullptr;
}

}  // namespace FrameServices

namespace {

template <typename Api>
Api* ServiceApi(int index) {
    if (!g_services[index].object) FrameServices::Install(*eng::FrameDriver::shared());
    return dynamic_cast<Api*>(g_services[index].object);
}

}  // namespace

IResourceService* IResourceService::Shared() {
    return ServiceApi<IResourceService>(kRes);
}

ISpriteResManager* ISpriteResManager::Shared() {
    return ServiceApi<ISpriteResManager>(kSprite);
}

#pragma once
// The frame driver's own per-frame services. An init hook installed when the
// library loads creates them when the frame driver is created, schedules them
// at the system priority (before every other update of a frame), and creates
// and starts the log module.
#include <string>

class LogModule;
class TimerHolder;

namespace eng {
class FrameDriver;
}

// The resource service as the application configures it.
class IResourceService {
public:
    // The service created by the frame driver (created on demand otherwise).
    static IResourceService* Shared();
    virtual ~IResourceService() = default;
    virtual void SetGameRootPath(const std::string& path) = 0;
    virtual void SetGameTempRootPath(const std::string& path) = 0;
    virtual void StartHttpProprityThread(int count) = 0;
    virtual void ReSetHttpThreadNums(int count) = 0;
};

// The packed-sprite manager's delayed-release budget.
class ISpriteResManager {
public:
    static ISpriteResManager* Shared();
    virtual ~ISpriteResManager() = default;
    virtual void SetDelayReleaseMemory(int megabytes) = 0;
};

namespace FrameServices {

// The init hook: creates what is missing and schedules it on driver's scheduler.
void Install(eng::FrameDriver& driver);
// The log module the frame driver owns (null before Install or after ReleaseLogModule).
LogModule* GetLogModule();
// The frame clock for engine time.
TimerHolder* EngineTimer();
// Unschedules and releases the per-frame services (the log module stays).
void Release();
// Stops the log module's write thread and deletes it; detach the log first.
void ReleaseLogModule();

}  // namespace FrameServices

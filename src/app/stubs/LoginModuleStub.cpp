// Stands in for the login module: login ends at its first update.
#include "app/FrameUpdateSlot.h"
#include "app/LoginModule.h"
#include "diag/Log.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/Scheduler.h"

namespace {

class LoginModuleStub;
LoginModuleStub* g_module = nullptr;

// The module owns the listener handed to it: it is freed when replaced, after its LoginFinish, or
// by the destructor if neither happened.
class LoginModuleStub final : public ILoginModule {
public:
    ~LoginModuleStub() override {
        if (listener_) listener_->Free();
        // A successor may already be registered, since Free clears g_module long before this runs,
        // so only a pointer to this very object is reset.
        if (g_module == this) g_module = nullptr;
    }

    void SetListener(ILoginListner* listener, bool autoRelogin, bool reconnecting) override {
        CCLog(4, "LoginModuleStub::SetListener auto_relogin %d reconnecting %d", autoRelogin ? 1 : 0,
              reconnecting ? 1 : 0);
        if (listener_) listener_->Free();
        listener_ = listener;
    }
    void RunLoginScene() override {
        CCLog(4, "LoginModuleStub::RunLoginScene");
        eng::FrameDriver::shared()->replaceScene(eng::Scene::create());
    }
    void SetPresetAccount(const std::string& account) override {
        CCLog(4, "LoginModuleStub::SetPresetAccount %s", account.c_str());
    }
    void Free() override {
        CCLog(4, "LoginModuleStub::Free");
        // A repeated Free stops here; a second autorelease would give up the same reference twice.
        if (freed_) return;
        freed_ = true;
        Unschedule();
        // Cleared now, not at destruction, so that Shared() builds a new module while this one
        // waits for its deferred release.
        if (g_module == this) g_module = nullptr;
        autorelease();
    }

    void update(float) override {
        ILoginListner* listener = listener_;
        // Emptying the field first makes LoginFinish a one-time event and keeps a SetListener call
        // made inside it from freeing the listener while it runs.
        listener_ = nullptr;
        if (!listener) return;
        CCLog(4, "LoginModuleStub::update LoginFinish");
        // The listener may free this module; it lives on until the frame ends.
        listener->LoginFinish();
        listener->Free();
        Unschedule();
    }

private:
    void Unschedule() {
        if (eng::FrameDriver* driver = eng::FrameDriver::existing()) {
            driver->getScheduler()->unscheduleUpdateForTarget(this);
        }
    }

    ILoginListner* listener_ = nullptr;
    bool freed_ = false;
};

}  // namespace

ILoginModule* ILoginModule::Shared() {
    if (!g_module) g_module = new LoginModuleStub();
    return g_module;
}

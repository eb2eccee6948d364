#pragma once
// The login step between the version update and the start of the game scripts.
#include <string>

#include "eng/Ref.h"

class ILoginListner {
public:
    virtual ~ILoginListner() = default;
    virtual void LoginFinish() = 0;
    virtual void Free() = 0;
};

// Its per-frame update (Ref::update) is scheduled by the application.
class ILoginModule : public eng::Ref {
public:
    // Created on first use, and again after Free() (every login has its own).
    static ILoginModule* Shared();

    // The module calls listener->LoginFinish() and then Free() when login ends.
    virtual void SetListener(ILoginListner* listener, bool autoRelogin, bool reconnecting) = 0;
    // Chooses the login scene and makes it the running scene.
    virtual void RunLoginScene() = 0;
    // The command-line account; empty for none.
    virtual void SetPresetAccount(const std::string& account) = 0;
    // Unschedules the module, forgets it and releases it at the end of the frame.
    virtual void Free() = 0;
};

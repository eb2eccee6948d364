#pragma once
// What scripts may ask of the application object. The script bindings reach the
// application only through this, so the script host can run without one.
class AppControl {
public:
    virtual ~AppControl() = default;
    virtual void ReconnectPlatfrom(bool autoRelogin) = 0;
    virtual void ExitGame() = 0;
    virtual void SendLuaCmd(const char* text) = 0;
    virtual void DisableAutoConnect() = 0;

    static AppControl* Get();            // null when no application runs
    static void Set(AppControl* control);  // not owned
};

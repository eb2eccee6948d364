#pragma once
// The application object the shell runs.
namespace eng {

class Application {
public:
    Application();
    virtual ~Application();
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double interval);
    virtual int getCurrentLanguage() { return 0; }
    virtual int getTargetPlatform() { return 0; }
    // Calls applicationDidFinishLaunching; returns 0 when it succeeded.
    int run();
    static Application* sharedApplication();
};

}  // namespace eng

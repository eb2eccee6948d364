// The application object the shell runs.
#include "eng/Application.h"

#include "eng/FrameDriver.h"

namespace eng {
namespace {
// Not owned: the constructor sets it, so the newest Application wins.
Application* g_application = nullptr;
}

Application::Application() {
    g_application = this;
}

Application::~Application() {
    // Destroying an older instance must not clear the pointer to a newer one.
    if (g_application == this) g_application = nullptr;
}

void Application::setAnimationInterval(double interval) {
    FrameDriver::shared()->setAnimationInterval(interval);
}

int Application::run() {
    // True becomes 0, false 1.
    return applicationDidFinishLaunching() ? 0 : 1;
}

Application* Application::sharedApplication() {
    return g_application;
}

}  // namespace eng

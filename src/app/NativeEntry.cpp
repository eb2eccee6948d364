// The library's entry points for the app shell, all on the GL thread.
#include "app/NativeEntry.h"

#include "app/ClientApp.h"
#include "app/FrameServices.h"
#include "diag/Log.h"
#include "eng/ErrorLog.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/HttpClient.h"
#include "eng/Ref.h"
#include "eng/ScriptEngineProtocol.h"
#include "eng/Services.h"
#include "eng/TextInput.h"
#include "eng/TouchRouter.h"
#include "script/ScriptGlobals.h"
#include "script/ScriptHost.h"
#include "script/ScriptStop.h"

#include <string>

namespace {

constexpr int kKeyBack = 4;
constexpr int kKeyMenu = 82;

// Owned here: nativeInit creates it and nativeShutdown deletes it. It is null before and after, so
// the entry points that use it test it first.
ClientApp* g_app = nullptr;

}  // namespace

extern "C" {

void nativeInit(int width, int height) {
    // A re-created surface does not restart anything.
    if (g_app || eng::FrameDriver::shared()->getOpenGLView()) return;
    // The frame size goes to the view before the application exists, so run() starts with the real
    // surface size.
    if (eng::GLView* view = eng::GLView::shared()) {
        view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    }
    // The log is set up before the application is created, so that whatever its constructor and
    // run() log already finds the thread and hooks in place.
    SetLogGLThread();
    SetLogMessageBoxHook(eng::MessageBox);
    // The engine's own errors belong in client.log too, not on stderr alone.
    eng::SetErrorLogHook([](const std::string& text) { CCLog(1, "%s", text.c_str()); });
    g_app = new ClientApp();
    g_app->run();
}

void nativeRender() {
    DrainLogMessageBoxes();
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    // Once the driver has ended, neither the application nor the main loop runs again, but message
    // boxes queued by the log are still drained above.
    if (driver->isEnded()) return;
    if (g_app) g_app->frameUpdate();
    driver->mainLoop();
}

void nativeOnPause() {
    if (g_app) g_app->applicationDidEnterBackground();
    // Posted even when there is no application, unlike the call above.
    eng::NotificationCenter::shared().postNotification("event_come_to_background");
}

void nativeOnResume() {
    if (g_app && eng::FrameDriver::shared()->getOpenGLView()) g_app->applicationWillEnterForeground();
}

void nativeKeyDown(int keyCode) {
    if (keyCode == kKeyBack) {
        // The same way out as the script's ExitGame: Stop, then the driver ends, at the next frame.
        if (g_app) g_app->ExitGame();
    } else if (keyCode == kKeyMenu) {
        eng::FrameDriver::shared()->getKeypadDispatcher()->dispatchMenuClicked();
    }
}

void nativeMemoryWarning() {
    if (g_app) g_app->ReceiveMemoryWarning();
}

// Touches (window pixels) go to the controls of the running scene.
void nativeTouchesBegin(int count, const int* ids, const float* xs, const float* ys) {
    // An empty batch or a null array is dropped here, so the router gets at least one touch and
    // three arrays; the other touch calls keep the same rule.
    if (count > 0 && ids && xs && ys) eng::FrameDriver::shared()->getTouchRouter()->touchesBegan(count, ids, xs, ys);
}

void nativeTouchesMove(int count, const int* ids, const float* xs, const float* ys) {
    if (count > 0 && ids && xs && ys) eng::FrameDriver::shared()->getTouchRouter()->touchesMoved(count, ids, xs, ys);
}

void nativeTouchesEnd(int count, const int* ids, const float* xs, const float* ys) {
    if (count > 0 && ids && xs && ys) eng::FrameDriver::shared()->getTouchRouter()->touchesEnded(count, ids, xs, ys);
}

void nativeTouchesCancel(int count, const int* ids, const float* xs, const float* ys) {
    if (count > 0 && ids && xs && ys)
        eng::FrameDriver::shared()->getTouchRouter()->touchesCancelled(count, ids, xs, ys);
}

void nativeInsertText(const char* utf8) {
    if (utf8) eng::FrameDriver::shared()->getTextInput()->insertText(utf8);
}

void nativeExitGame() {
    if (g_app) g_app->ExitGame();
}

int nativeIsEnded() {
    // Asks for the existing driver, which may be null before start or after shutdown; the answer
    // is then 0.
    eng::FrameDriver* driver = eng::FrameDriver::existing();
    return driver && driver->isEnded() ? 1 : 0;
}

void nativeSetScriptPrint(int on) { SetScriptPrintEnabled(on != 0); }

void nativeEnableScriptStop() { SetScriptStopEnabled(true); }

// A null message is passed on as an empty one.
int nativeStopScript(const char* message) { return RequestScriptStop(message ? message : "") ? 1 : 0; }

void nativeCancelScriptStop() { CancelScriptStop(); }

const char* nativeScriptStopLocation() {
    // Each thread has its own buffer, which keeps the text alive after the return and keeps one
    // thread's call from overwriting another's result.
    thread_local std::string location;
    location = ScriptStopLocation();
    return location.c_str();
}

int nativeIsScriptStarted() { return g_app && g_app->IsScriptStarted() ? 1 : 0; }

void nativeFlushLog() { FlushLog(); }

// The order matters. The application goes first, and the pool is drained while services, script
// host and driver still exist for the destructors that run. The error hook calls CCLog, so it is
// removed before the log is closed. The frame driver is destroyed last.
void nativeShutdown() {
    if (g_app) {
        g_app->Release();
        delete g_app;
        // Cleared so that a second shutdown skips the application and late calls from the shell
        // find none.
        g_app = nullptr;
    }
    // Objects the application let go of at its end (the login module, scenes) die now.
    eng::AutoreleasePool::current().drain();
    FrameServices::Release();
    eng::ScriptEngineManager::setScriptEngine(nullptr);
    ScriptHost::DestroySingleton();
    eng::HttpClient::destroyInstance();
    eng::SetErrorLogHook(nullptr);
    CCCloseLog();
    FrameServices::ReleaseLogModule();
    eng::FrameDriver::destroy();
}

}  // extern "C"

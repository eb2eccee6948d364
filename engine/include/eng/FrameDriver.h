#pragma once
// The frame driver: scene stack, animation interval and the main loop.
#include <functional>
#include <string>
#include <vector>

#include "eng/Geometry.h"

namespace eng {

class ActionRunner;
class GLView;
class Scheduler;
class Scene;
class KeypadDispatcher;
class TextInput;
class TouchRouter;

class FrameDriver {
public:
    // Created on first use; the init hook (if set) runs once right after creation.
    static FrameDriver* shared();
    // The frame driver if it was created, else null (never creates one).
    static FrameDriver* existing();
    // Runs once when the frame driver is created, before launch: the system
    // installs its per-frame services here. Set before the first shared().
    static void setInitHook(std::function<void(FrameDriver&)> hook);
    // Destroys the frame driver (engine teardown; tests), and with it the HTTP
    // client scheduled on it. The next shared() makes a new one.
    static void destroy();

    GLView* getOpenGLView() const { return glView_; }
    void setOpenGLView(GLView* view);  // not owned
    Scheduler* getScheduler() const { return scheduler_; }
    // Steps the nodes' actions once per main loop, right after the scheduled updates.
    ActionRunner* getActionRunner() const { return actionRunner_; }
    KeypadDispatcher* getKeypadDispatcher() const { return keypad_; }
    // The shell's touches and typed text reach the scene's controls through these.
    TouchRouter* getTouchRouter() const { return touchRouter_; }
    TextInput* getTextInput() const { return textInput_; }

    // Scene stack. The stack retains its scenes; a replaced or popped scene is
    // released when the next scene is swapped in (step 3 of the loop).
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    // Popping the last scene ends the driver.
    void popScene();
    Scene* getRunningScene() const { return runningScene_; }
    size_t sceneCount() const { return stack_.size(); }

    // Takes effect at the next main loop: scenes are exited and released.
    void end();
    bool isEnded() const { return ended_; }

    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // One frame: dt from the clock, scheduler, actions, scene swap, clear and visit,
    // stats counters, swap buffers and ++frames, the manual-update hook, pool drain.
    void mainLoop();
    unsigned getTotalFrames() const { return totalFrames_; }
    float getDeltaTime() const { return deltaTime_; }

    // Design size (the GL view's design resolution, or its frame size without one).
    Size getWinSize() const;
    // How far cameras stand from the z = 0 plane they look at; fixed for the run.
    static constexpr float kEyeDistance = 554.256f;
    float getEyeDistance() const { return kEyeDistance; }
    // Drops cached textures and sprite frames that nothing uses.
    void purgeCachedData();

    // Extension fields the system writes.
    bool displayStats = false;
    bool statsSetByHand = false;
    bool batchNode = true;
    int pixelPickMode = 1;
    std::vector<std::string> pixelPickMatchKeys;
    int revision = 0;
    bool accountFlag = false;
    std::string customFontType;
    int customFontSize = 0;
    int customFontWeight = 0;
    bool setCustomFontType(const std::string& type);
    bool setCustomFontSize(int size);
    bool setCustomFontWeight(int weight);

    // The script loader's reload hook (HotUpdateAllScripts(report)).
    void setScriptReloadHook(std::function<void(bool report)> hook) { reloadHook_ = std::move(hook); }
    void reloadScripts(bool report);
    // Called at step 7 of every main loop (frame-rate statistics).
    void setManualUpdateHook(std::function<void()> hook) { manualUpdateHook_ = std::move(hook); }

private:
    FrameDriver();
    ~FrameDriver();
    void swapInNextScene();

    GLView* glView_ = nullptr;
    Scheduler* scheduler_;
    ActionRunner* actionRunner_;
    KeypadDispatcher* keypad_;
    TouchRouter* touchRouter_;
    TextInput* textInput_;
    std::vector<Scene*> stack_;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    bool sendCleanupToScene_ = false;
    bool ended_ = false;
    bool endRequested_ = false;
    bool animating_ = true;
    bool paused_ = false;
    double animationInterval_ = 1.0 / 60;
    unsigned totalFrames_ = 0;
    float deltaTime_ = 0;
    uint64_t lastMicros_ = 0;
    std::function<void(bool)> reloadHook_;
    std::function<void()> manualUpdateHook_;
};

}  // namespace eng

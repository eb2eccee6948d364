// The frame driver: the scene stack and one frame of the main loop.
#include "eng/FrameDriver.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "eng/ActionRunner.h"
#include "eng/Clock.h"
#include "eng/GLView.h"
#include "eng/HttpClient.h"
#include "eng/MatrixStack.h"
#include "eng/Node.h"
#include "eng/Ref.h"
#include "eng/RenderSink.h"
#include "eng/Scheduler.h"
#include "eng/Services.h"
#include "eng/TextInput.h"
#include "eng/TextureCache.h"
#include "eng/TouchRouter.h"

namespace eng {
namespace {

FrameDriver* g_driver = nullptr;

std::function<void(FrameDriver&)>& InitHook() {
    static std::function<void(FrameDriver&)>* hook = new std::function<void(FrameDriver&)>;
    return *hook;
}

}  // namespace

FrameDriver* FrameDriver::shared() {
    if (!g_driver) {
        g_driver = new FrameDriver();
        if (InitHook()) InitHook()(*g_driver);
    }
    return g_driver;
}

FrameDriver* FrameDriver::existing() {
    return g_driver;
}

void FrameDriver::setInitHook(std::function<void(FrameDriver&)> hook) {
    InitHook() = std::move(hook);
}

void FrameDriver::destroy() {
    if (!g_driver) return;
    HttpClient::destroyInstance();
    delete g_driver;
    g_driver = nullptr;
}

FrameDriver::FrameDriver()
    : scheduler_(new Scheduler),
      actionRunner_(new ActionRunner),
      keypad_(new KeypadDispatcher),
      touchRouter_(new TouchRouter),
      textInput_(new TextInput) {}

FrameDriver::~FrameDriver() {
    // Scenes leave while the scheduler still exists: their nodes unschedule on the way out.
    if (runningScene_) {
        if (runningScene_->isRunning()) runningScene_->onExit();
        runningScene_->cleanup();
        runningScene_->release();
        runningScene_ = nullptr;
    }
    for (Scene* scene : stack_) scene->release();
    stack_.clear();
    nextScene_ = nullptr;
    // Nodes dying later must not reach a deleted scheduler or runner.
    g_driver = nullptr;
    delete actionRunner_;
    delete scheduler_;
    delete keypad_;
    delete touchRouter_;
    delete textInput_;
}

void FrameDriver::setOpenGLView(GLView* view) {
    glView_ = view;
}

void FrameDriver::runWithScene(Scene* scene) {
    if (!scene || !stack_.empty()) return;
    pushScene(scene);
}

void FrameDriver::replaceScene(Scene* scene) {
    if (!scene) return;
    if (stack_.empty()) {
        runWithScene(scene);
        return;
    }
    scene->retain();
    stack_.back()->release();
    stack_.back() = scene;
    nextScene_ = scene;
    sendCleanupToScene_ = true;
}

void FrameDriver::pushScene(Scene* scene) {
    if (!scene) return;
    scene->retain();
    stack_.push_back(scene);
    nextScene_ = scene;
    sendCleanupToScene_ = false;
}

void FrameDriver::popScene() {
    if (stack_.empty()) return;
    stack_.back()->release();
    stack_.pop_back();
    if (stack_.empty()) {
        nextScene_ = nullptr;
        end();
        return;
    }
    nextScene_ = stack_.back();
    sendCleanupToScene_ = true;
}

void FrameDriver::end() {
    endRequested_ = true;
}

void FrameDriver::swapInNextScene() {
    // The running scene holds a reference of its own, so a replaced or popped
    // scene lives until this swap.
    Scene* next = nextScene_;
    nextScene_ = nullptr;
    next->retain();
    if (Scene* old = runningScene_) {
        if (old->isRunning()) old->onExit();
        const bool stillStacked = std::find(stack_.begin(), stack_.end(), old) != stack_.end();
        if (!stillStacked) old->cleanup();
        old->release();
    }
    runningScene_ = next;
    runningScene_->onEnter();
}

void FrameDriver::setAnimationInterval(double seconds) {
    animationInterval_ = seconds;
}

void FrameDriver::startAnimation() {
    animating_ = true;
    lastMicros_ = 0;  // no jump in time after a stop
}

void FrameDriver::stopAnimation() {
    animating_ = false;
}

void FrameDriver::pause() {
    paused_ = true;
}

void FrameDriver::resume() {
    paused_ = false;
    lastMicros_ = 0;  // the paused time does not count as a frame's dt
}

void FrameDriver::mainLoop() {
    // (1) Frame time.
    const uint64_t now = Clock::get().nowMicros();
    deltaTime_ = (lastMicros_ == 0 || now < lastMicros_) ? 0.0f : static_cast<float>(now - lastMicros_) / 1e6f;
    lastMicros_ = now;
    if (paused_) deltaTime_ = 0;

    if (endRequested_) {
        endRequested_ = false;
        if (runningScene_) {
            if (runningScene_->isRunning()) runningScene_->onExit();
            runningScene_->cleanup();
            runningScene_->release();
            runningScene_ = nullptr;
        }
        nextScene_ = nullptr;
        std::vector<Scene*> leaving;
        leaving.swap(stack_);
        for (Scene* scene : leaving) scene->release();
        ended_ = true;
        AutoreleasePool::current().drain();
        return;
    }

    // (2) Scheduled work, then the actions (which so see what the services
    // delivered this frame).
    if (!paused_) {
        scheduler_->update(deltaTime_);
        actionRunner_->update(deltaTime_);
    }

    // (3) Scene switch.
    if (nextScene_) swapInNextScene();

    // (4) Drawing.
    if (glView_) {
        glView_->makeCurrent();
        glClearColor(0, 0, 0, 1);
        glClearDepthf(1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (runningScene_) {
            const Size win = getWinSize();
            MatrixStack::load(MatrixMode::Projection, MatrixStack::centredOrtho(win));
            MatrixStack::load(MatrixMode::ModelView, MatrixStack::bottomLeftView(win));
            runningScene_->visit(MatrixStack::currentMVP());
        }
        // What the scene queued goes on screen before the frame is shown.
        if (RenderSink* sink = RenderSink::current()) sink->endFrame();
    }

    // (5) Statistics: the overlay itself is drawn by the system when displayStats is set.

    // (6) Present.
    if (glView_) glView_->swapBuffers();
    ++totalFrames_;

    // (7) Frame-rate statistics of the system.
    if (manualUpdateHook_) manualUpdateHook_();

    // (8) The frame's autoreleased objects.
    AutoreleasePool::current().drain();
}

Size FrameDriver::getWinSize() const {
    if (glView_) {
        const Size design = glView_->getDesignResolutionSize();
        if (design.width > 0 && design.height > 0) return design;
        const Size frame = glView_->getFrameSize();
        if (frame.width > 0 && frame.height > 0) return frame;
    }
    return Size{960, 640};
}

void FrameDriver::purgeCachedData() {
    TextureCache::shared().removeUnusedTextures();
}

bool FrameDriver::setCustomFontType(const std::string& type) {
    customFontType = type;
    return true;
}

bool FrameDriver::setCustomFontSize(int size) {
    customFontSize = size;
    return true;
}

bool FrameDriver::setCustomFontWeight(int weight) {
    customFontWeight = weight;
    return true;
}

void FrameDriver::reloadScripts(bool report) {
    if (reloadHook_) reloadHook_(report);
}

}  // namespace eng

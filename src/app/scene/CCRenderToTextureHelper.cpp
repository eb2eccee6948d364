/*
 * Runs a game scene off screen by letting the scheduler call update, which draws the scene into a
 * retained render target. Starting and stopping pair the scheduled entry with the scene's onEnter
 * and onExit, and rendering_ records which side of that pair the helper is on.
 */
#include "app/scene/CCRenderToTextureHelper.h"

#include <cmath>

#include "app/scene/CCGameScene.h"
#include "eng/FrameDriver.h"
#include "eng/MatrixStack.h"
#include "eng/RenderTexture.h"
#include "eng/Scheduler.h"

namespace {
// Together with the helper's address this names the scheduled entry, so schedule and unschedule
// must use the same key.
const char* const kUpdateKey = "CCRenderToTextureHelper::update";
}

CCRenderToTextureHelper* CCRenderToTextureHelper::create(int width, int height) {
    eng::RenderTexture* target = eng::RenderTexture::create(width, height);
    if (!target) return nullptr;
    CCRenderToTextureHelper* helper = new CCRenderToTextureHelper();
    helper->target_ = target;
    target->retain();
    helper->autorelease();
    return helper;
}

CCRenderToTextureHelper::~CCRenderToTextureHelper() {
    // The scheduled callback captures a bare this, so it has to go before the helper does.
    unschedule();
    if (scene_) {
        if (rendering_ && scene_->isRunning()) scene_->onExit();
        scene_->release();
    }
    if (target_) target_->release();
}

void CCRenderToTextureHelper::schedule() {
    eng::FrameDriver::shared()->getScheduler()->schedule([this](float dt) { update(dt); }, this, kUpdateKey,
                                                         interval_);
}

void CCRenderToTextureHelper::unschedule() {
    // Without a driver there is no entry to remove, and none is created just for that.
    if (eng::FrameDriver* driver = eng::FrameDriver::existing()) driver->getScheduler()->unschedule(kUpdateKey, this);
}

void CCRenderToTextureHelper::setGameScene(CCGameScene* scene) {
    if (scene == scene_) return;
    const bool wasRendering = rendering_;
    // Runs while scene_ is still the old scene, so that one gets its onExit. With a null
    // replacement, startRender returns at once and the helper stays stopped.
    stopRender();
    if (scene) scene->retain();
    if (scene_) scene_->release();
    scene_ = scene;
    if (wasRendering) startRender();
}

void CCRenderToTextureHelper::startRender() {
    if (rendering_ || !scene_) return;
    // Set before the first draw, because update returns early while it is false.
    rendering_ = true;
    schedule();
    if (!scene_->isRunning()) scene_->onEnter();
    update(0);
}

void CCRenderToTextureHelper::stopRender() {
    if (!rendering_) return;
    rendering_ = false;
    unschedule();
    if (scene_ && scene_->isRunning()) scene_->onExit();
}

void CCRenderToTextureHelper::setUpdateInterval(float seconds) {
    // Tiny changes don't reschedule: going from 0.5 to 0.5000005 differs by less than 0.000001 and
    // is ignored.
    if (std::fabs(seconds - interval_) > 0.000001f) {
        interval_ = seconds;
        if (rendering_) {
            unschedule();
            schedule();
        }
    }
}

void CCRenderToTextureHelper::update(float) {
    if (!rendering_ || !scene_ || !target_) return;
    eng::MatrixStack::push(eng::MatrixMode::ModelView);
    eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::Mat4{});
    // begin() puts the target's centred projection in place; the scene's camera does the rest.
    target_->beginWithClear(0, 0, 0, 1);
    scene_->retain();  // a script called from the scene's draw may let it go
    // The matrix is read after the target has begun, so it includes the target's projection.
    scene_->visit(eng::MatrixStack::currentMVP());
    scene_->release();
    target_->end();
    eng::MatrixStack::pop(eng::MatrixMode::ModelView);
}

eng::Texture2D* CCRenderToTextureHelper::getTexture2D() const {
    return target_ ? target_->getTexture() : nullptr;
}

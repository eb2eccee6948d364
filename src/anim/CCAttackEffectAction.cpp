/*
 * Plays the frames against the running time: step() adds dt, turns the elapsed share into a frame
 * index, and apply() shows that frame relative to the position the node had at the start. Frames
 * must be added to a copy as well, since it has none and would be done at its first step. Reaching
 * the end only sets done_; stop() is what takes the node away.
 */
#include "anim/CCAttackEffectAction.h"

#include <cmath>

#include "eng/Node.h"
#include "eng/Sprite.h"
#include "util/NumberConvert.h"

namespace {

// The smallest frame time played: shorter ones end the effect.
constexpr float kMinFrameTime = 0.001f;

}  // namespace

CCAttackEffectAction* CCAttackEffectAction::create(float duration) {
    auto* action = new CCAttackEffectAction(duration);
    action->autorelease();
    return action;
}

void CCAttackEffectAction::addFrameValue(int a, int x, int y, int scale, int opacity) {
    if (frameCount_ >= kMaxFrames) return;
    frames_[frameCount_++] = Frame{a, x, y, scale, opacity};
}

void CCAttackEffectAction::startWithTarget(eng::Node* target) {
    TimedAction::startWithTarget(target);
    done_ = false;
    if (!target) return;
    startX_ = NumberToInt32(target->getPosition().x);
    startY_ = NumberToInt32(target->getPosition().y);
}

void CCAttackEffectAction::step(float dt) {
    // Every step adds its dt, the first one included.
    setElapsed(getElapsed() + dt);
    const float elapsed = getElapsed(), duration = getDuration();
    if (!(elapsed <= duration) || frameCount_ == 0) {
        done_ = true;
        return;
    }
    const float frameTime = duration / frameCount_;
    // For a duration of 1 and 4 frames, elapsed 0.6 gives 2.4, so index 2, and 0.1 seconds into
    // that frame.
    const int index = NumberToInt32(std::trunc(elapsed / duration * frameCount_));
    // Frame 0 takes up its time but is not applied: the node stays as it was until frame 1.
    if (index == 0) return;
    if (index >= kMaxFrames || index >= frameCount_ || !(frameTime >= kMinFrameTime)) {
        done_ = true;
        return;
    }
    // Seconds into the frame: the effects were authored against this, not a 0-1 share.
    apply(index, elapsed - frameTime * index);
}

void CCAttackEffectAction::apply(int index, float t) {
    eng::Node* target = getTarget();
    if (!target) return;
    const Frame& current = frames_[index];
    const Frame& next = index + 1 < frameCount_ ? frames_[index + 1] : current;
    // Only the position moves between frames: from x 0 to 100 at t 0.1 it stands at 10, while
    // scale and opacity jump.
    target->setPosition(startX_ + current.x + t * (next.x - current.x), startY_ + current.y + t * (next.y - current.y));
    target->setScale(current.scale / 100.0f);
    const float opacity = current.opacity * 255.0f / 100.0f;
    const auto byte = static_cast<uint8_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
    // Opacity goes to the direct child sprites, not to the target itself.
    for (eng::Node* child : target->getChildren()) {
        if (auto* sprite = dynamic_cast<eng::Sprite*>(child)) sprite->setOpacity(byte);
    }
}

void CCAttackEffectAction::stop() {
    // Taking the node off may stop its actions again (this one included) and free it.
    eng::Node* target = getTarget();
    if (target && target->getParent()) target->removeFromParent();
    TimedAction::stop();
}

eng::NodeAction* CCAttackEffectAction::copyWithZone() {
    CCAttackEffectAction* copy = create(getDuration());
    copySettingsTo(copy);
    return copy;
}

/*
 * Fills a ring of ghost sprites as time passes: each step measures how far the reference moved,
 * turns that into the target's own space, fades and shifts the ghosts shown, then writes new ones
 * when an interval is over. Ghosts are made on first use and reused until stop() drops them. The
 * first step with a sprite only records a position, since a movement needs two. After
 * NotifyEndTrail() the steps only fade, and the action stops itself once the ghosts are gone.
 */
#include "anim/CCActionTrail.h"

#include <algorithm>
#include <cmath>

#include "eng/Sprite.h"

namespace {

constexpr float kMinInterval = 0.001f;

uint8_t OpacityOf(float alpha) {
    return static_cast<uint8_t>(std::clamp(alpha * 255.0f, 0.0f, 255.0f));
}

}  // namespace

CCActionTrail* CCActionTrail::create(eng::Node* reference) {
    auto* action = new CCActionTrail(reference);
    action->autorelease();
    return action;
}

// fadeSpeed_ is computed from alpha_ and interval_, which must stay declared before it: 1 / (4 *
// 0.3) is about 0.83 a second, so a ghost is gone after 1.2 seconds.
CCActionTrail::CCActionTrail(eng::Node* reference)
    : reference_(reference), fadeSpeed_(alpha_ / ((kInitialGhosts - 1) * interval_)), ghosts_(kInitialGhosts) {
    if (reference_) reference_->retain();
}

CCActionTrail::~CCActionTrail() {
    dropGhosts();
    if (reference_) reference_->release();
}

void CCActionTrail::SetColor(float r, float g, float b) {
    colour_[0] = r, colour_[1] = g, colour_[2] = b;
}

void CCActionTrail::SetTrailNumber(int n) {
    if (n > getGhostCount()) ghosts_.resize(static_cast<size_t>(n), nullptr);
    // Uses the alpha and interval of this moment, so set those first. With 9 ghosts, alpha 1 and
    // 0.3 seconds it gives 1 / 2.4, about 0.42 a second.
    if (getGhostCount() > 1) fadeSpeed_ = alpha_ / ((getGhostCount() - 1) * interval_);
}

void CCActionTrail::SetTrailInterval(float seconds) {
    // A zero or negative interval would spawn without bound and make the fade infinite.
    interval_ = std::isfinite(seconds) ? std::max(seconds, kMinInterval) : interval_;
}

eng::Sprite* CCActionTrail::getGhost(int i) const {
    return i >= 0 && i < getGhostCount() ? ghosts_[static_cast<size_t>(i)] : nullptr;
}

bool CCActionTrail::fadeGhosts(float dt) {
    // Whole bytes only reach the opacities; the rest is carried to the next step,
    // so the fade keeps its rate however short the frames are.
    const float exact = dt * fadeSpeed_ * 255.0f + fadeCarry_;
    // At 0.83 a second and 16 ms a step, exact is 3.4: 3 is taken off and 0.4 carried, then 3.8
    // takes off 3, then 4.2 takes off 4.
    const int fade = std::isfinite(exact) && exact > 0 ? static_cast<int>(std::min(exact, 255.0f)) : 0;
    fadeCarry_ = fade > 0 || exact > 0 ? std::clamp(exact - static_cast<float>(fade), 0.0f, 1.0f) : 0;
    bool allFaded = true;
    for (eng::Sprite* ghost : ghosts_) {
        if (!ghost) continue;
        const int opacity = std::max(0, ghost->getOpacity() - fade);
        ghost->setOpacity(static_cast<uint8_t>(opacity));
        // A ghost that one more fade of this size would clear counts as faded already; empty slots
        // do not hold up the end.
        if (opacity - fade > 0) allFaded = false;
    }
    return allFaded;
}

void CCActionTrail::moveGhosts(eng::Vec2 by) {
    for (eng::Sprite* ghost : ghosts_) {
        if (!ghost) continue;
        const eng::Vec2 at = ghost->getPosition();
        ghost->setPosition(at.x + by.x, at.y + by.y);
    }
}

eng::Vec2 CCActionTrail::intoTargetSpace(const eng::Sprite* sprite, eng::Vec2 movement) const {
    // Ghosts are the sprite's children and inherit its turn and scale: undo them.
    const float radians = sprite->getRotation() * static_cast<float>(M_PI) / 180.0f;
    // For a sprite turned 90 degrees at scale 2, a movement of (10, 0) becomes (0, 10) and then
    // (0, 5).
    const float c = std::cos(radians), s = std::sin(radians);
    // The sprite turns clockwise by its rotation; turning back is counter-clockwise.
    eng::Vec2 turned{c * movement.x - s * movement.y, s * movement.x + c * movement.y};
    const float sx = sprite->getScaleX(), sy = sprite->getScaleY();
    turned.x = sx != 0 ? turned.x / sx : 0;
    turned.y = sy != 0 ? turned.y / sy : 0;
    return turned;
}

void CCActionTrail::showGhost(eng::Sprite* sprite, int slot, eng::Vec2 position, float alpha) {
    eng::Sprite*& ghost = ghosts_[static_cast<size_t>(slot)];
    if (!ghost) {
        ghost = eng::Sprite::createWithTexture(sprite->getTexture(), sprite->getTextureRect());
        if (!ghost) return;
        ghost->retain();
    }
    ghost->copyPictureFrom(*sprite);
    ghost->setColor(eng::Color3B{OpacityOf(colour_[0]), OpacityOf(colour_[1]), OpacityOf(colour_[2])});
    ghost->setOpacity(OpacityOf(alpha));
    ghost->setAnchorPoint(0, 0);
    ghost->setPosition(position.x, position.y);
    if (ghost->getParent() != sprite) {
        if (ghost->getParent()) ghost->getParent()->removeChild(ghost, false);
        sprite->addChild(ghost, z_);
    }
}

void CCActionTrail::step(float dt) {
    if (!reference_) return;
    totalTime_ += dt;
    auto* sprite = dynamic_cast<eng::Sprite*>(getTarget());
    if (!sprite) return;
    const eng::Vec2 now = reference_->getPosition();
    if (!positionKnown_) {
        lastPosition_ = now;
        positionKnown_ = true;
        return;
    }
    const eng::Vec2 movement =
        intoTargetSpace(sprite, eng::Vec2{lastPosition_.x - now.x, lastPosition_.y - now.y});
    if (!sprite->getTexture() || ghosts_.empty()) return;
    const bool shown = lastSpawn_ > 0.000001f;
    bool allFaded = true;
    if (shown) {
        allFaded = fadeGhosts(dt);
        // Children ride along with the sprite; shifting them by the reverse of its movement leaves
        // them where they were.
        if (!ending_) moveGhosts(movement);
    }
    if (ending_) {
        if (allFaded) sprite->stopAction(this);
        return;
    }
    if (!shown) {
        ring_ = 0;
        fadeCarry_ = 0;
        showGhost(sprite, 0, movement, alpha_);
        lastSpawn_ = totalTime_;
    } else if (totalTime_ - lastSpawn_ > interval_) {
        const float k = (totalTime_ - lastSpawn_) / interval_;
        const eng::Vec2 stepBack{movement.x / k, movement.y / k};
        eng::Vec2 position{stepBack.x * k, stepBack.y * k};
        const int count = getGhostCount();
        // k is capped before the cast, so a long pause fills each slot at most once and cannot
        // overflow the int.
        const int spawned = static_cast<int>(std::min(std::trunc(k), static_cast<float>(count)));
        // ring_ is the newest slot and the loop walks back from it: with 5 slots, ring_ 4 and 2
        // spawned, slots 1 and 0 are written.
        ring_ = (ring_ + spawned) % count;
        // The first ghost has already aged by the part interval left over: with k = 2.5, alpha 1
        // and a fade of 0.25 an interval, the two get 0.875 and 0.625.
        float alpha = alpha_ - (k - std::trunc(k)) * fadeSpeed_ * interval_;
        for (int n = 0, slot = ring_; n < spawned; ++n, slot = (slot + count - 1) % count) {
            showGhost(sprite, slot, position, alpha);
            alpha -= fadeSpeed_ * interval_;
            position.x -= stepBack.x;
            position.y -= stepBack.y;
        }
        lastSpawn_ = totalTime_;
    }
    lastPosition_ = now;
}

void CCActionTrail::dropGhosts() {
    for (eng::Sprite*& ghost : ghosts_) {
        if (!ghost) continue;
        if (ghost->getParent()) ghost->getParent()->removeChild(ghost, true);
        ghost->release();
        ghost = nullptr;
    }
}

void CCActionTrail::stop() {
    dropGhosts();
    CCEffectAction::stop();
}

eng::NodeAction* CCActionTrail::copyWithZone() {
    CCActionTrail* copy = create(reference_);
    copySettingsTo(copy);
    copy->z_ = z_;
    copy->alpha_ = alpha_;
    std::copy(std::begin(colour_), std::end(colour_), std::begin(copy->colour_));
    copy->interval_ = interval_;
    copy->ghosts_.resize(ghosts_.size(), nullptr);
    // Copied rather than recomputed, since alpha or interval may have changed after
    // SetTrailNumber() set it.
    copy->fadeSpeed_ = fadeSpeed_;
    return copy;
}

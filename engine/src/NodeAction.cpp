/*
 * Drives actions on a node: step adds the frame time through advance, turns the elapsed time into
 * a progress from 0 to 1 and hands that to update. startWithTarget resets the clock, so an action
 * can be started again from the beginning.
 */
#include "eng/NodeAction.h"

#include <algorithm>

namespace eng {

void NodeAction::startWithTarget(Node* target) {
    target_ = target;
}

void NodeAction::stop() {
    target_ = nullptr;
}

NodeAction* NodeAction::copyWithZone() {
    auto* copy = new NodeAction();
    copySettingsTo(copy);
    copy->autorelease();
    return copy;
}

TimedAction* TimedAction::create(float duration) {
    auto* action = new TimedAction(duration);
    action->autorelease();
    return action;
}

void TimedAction::startWithTarget(Node* target) {
    NodeAction::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

float TimedAction::advance(float dt) {
    if (firstTick_) {
        // The frame it was run in has already passed: its time does not count.
        firstTick_ = false;
        elapsed_ = 0;
        return 0;
    }
    elapsed_ += dt;
    return dt;
}

float TimedAction::progress() const {
    // A zero or negative duration counts as finished at once, which also avoids dividing by zero.
    if (duration_ <= 0) return 1;
    return std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
}

void TimedAction::step(float dt) {
    advance(dt);
    update(progress());
}

NodeAction* TimedAction::copyWithZone() {
    TimedAction* copy = create(duration_);
    copySettingsTo(copy);
    return copy;
}

}  // namespace eng

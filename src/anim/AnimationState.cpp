/*
 * Moves one animation's clock and pushes the getter's value for that time into the setter. Each
 * advance runs in a fixed order: time, value, end handler, then queueing for deletion. Script code
 * called on the way may cancel the state, so cancelled_ is tested again after the setter returns.
 * The object stays alive throughout because deletion is left to the manager.
 */
#include "anim/AnimationState.h"

#include <cmath>
#include <utility>

#include "anim/AnimationManager.h"

AnimationState::AnimationState(AnimationManager* manager, std::string name, IAnimValGetter* getter, bool ownsGetter,
                               IAnimValSetter* setter, double speed)
    : ownsGetter_(ownsGetter),
      getter_(getter),
      setter_(setter),
      period_(getter ? getter->GetPeriod() : 0),
      loop_(getter ? getter->IsLoop() : false),
      speed_(speed),
      manager_(manager),
      name_(std::move(name)) {}

AnimationState::~AnimationState() {
    if (setter_) setter_->Free();
    if (getter_ && ownsGetter_) getter_->Free();
}

void AnimationState::AddTime(double dt) {
    if (cancelled_) return;
    time_ += dt * speed_;
    bool finished = false;
    if (loop_) {
        // The floor keeps fmod from dividing by zero, for example when a lone keyframe at time 0
        // gives a period of 0.
        const double period = period_ > kMinLoopPeriod ? period_ : kMinLoopPeriod;
        // What repeated subtraction gives, in one step: a time equal to the period stays.
        if (time_ > period) {
            // With a period of 2, time 5 becomes 1. Time 4 gives 0 and is put back to 2, so the
            // last keyframe is delivered instead of the first.
            time_ = std::fmod(time_, period);
            if (time_ == 0) time_ = period;
        }
    } else {
        // A time equal to the period does not finish the run. The step that passes it still
        // delivers a value before the end handler is called.
        finished = time_ > period_;
    }

    int failed = 0;
    if (getter_ && setter_) {
        const AnimValue value = getter_->GetValue(time_);
        if (getter_->IsBroken()) {
            failed = 1;
        } else {
            manager_->BeginSetter();
            failed = setter_->OnSetValue(value);
            manager_->EndSetter();
        }
    }
    // Cleared by its own setter: nothing more of it runs.
    if (cancelled_) return;
    if (finished && setter_) {
        manager_->BeginCallback();
        setter_->OnRegularEnd();
        manager_->EndCallback();
    }
    if (failed != 0 || finished) DeleteMe();
}

void AnimationState::SetTimePosition(double t) {
    time_ = t;
    // A zero step sends t through the usual wrapping and end test: a looping period of 2 turns 5
    // into 1, while a t past a non-looping period ends the animation.
    AddTime(0);
}

void AnimationState::DeleteMe() {
    if (deleteQueued_) return;
    deleteQueued_ = true;
    manager_->QueueForDeletion(this);
}

void AnimationState::Cancel() {
    cancelled_ = true;
    DeleteMe();
}

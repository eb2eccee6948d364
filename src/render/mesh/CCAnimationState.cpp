/*
 * Keeps the playing time, weight and enabled flag of named animations, and a set that owns them by
 * name. States report to their set, which maintains the list of enabled ones and a dirty flag.
 * Changes to a disabled state's time or weight leave the flag alone, while switching it on or off
 * sets it.
 */
#include "render/mesh/CCAnimationState.h"

#include <algorithm>
#include <cmath>

CCAnimationState::CCAnimationState(CCAnimationStateSet* parent, const std::string& name, float position,
                                   float length, float weight, bool enabled)
    : parent_(parent), name_(name), position_(position), length_(length), weight_(weight), enabled_(enabled) {
    // The position is stored as given, without wrapping or clamping.
    if (enabled_) parent_->_notifyAnimationStateEnabled(this, true);
}

void CCAnimationState::setTimePosition(float position) {
    if (position == position_) return;
    // Written as a negation so that a NaN length also ends up at 0.
    if (!(length_ > 0) || !std::isfinite(position)) {
        position_ = 0;
    } else if (loop_) {
        // fmod keeps the sign of the position: with length 2, 5 becomes 1, while -0.5 stays -0.5
        // and is then raised to 1.5.
        position_ = std::fmod(position, length_);
        if (position_ < 0) position_ += length_;
    } else {
        position_ = std::clamp(position, 0.f, length_);
    }
    if (enabled_) parent_->_notifyDirty();
}

void CCAnimationState::setWeight(float weight) {
    weight_ = weight;
    if (enabled_) parent_->_notifyDirty();
}

void CCAnimationState::setEnabled(bool enabled) {
    // Enabling an enabled state again must not reach the set, which would move it to the end of
    // the order.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    parent_->_notifyAnimationStateEnabled(this, enabled);
}

CCAnimationState* CCAnimationStateSet::createAnimationState(const std::string& name, float position, float length,
                                                            float weight, bool enabled) {
    std::unique_ptr<CCAnimationState>& slot = states_[name];
    // The old state leaves the enabled list before the assignment below destroys it; otherwise a
    // dangling pointer would remain there. Pointers callers hold to it become invalid.
    if (slot) _notifyAnimationStateEnabled(slot.get(), false);
    slot = std::make_unique<CCAnimationState>(this, name, position, length, weight, enabled);
    return slot.get();
}

CCAnimationState* CCAnimationStateSet::getAnimationState(const std::string& name) const {
    auto it = states_.find(name);
    return it == states_.end() ? nullptr : it->second.get();
}

void CCAnimationStateSet::removeAllAnimationStates() {
    states_.clear();
    enabled_.clear();
    dirty_ = true;
}

void CCAnimationStateSet::_notifyAnimationStateEnabled(CCAnimationState* state, bool enabled) {
    // Removing first keeps a state from being listed twice.
    enabled_.erase(std::remove(enabled_.begin(), enabled_.end(), state), enabled_.end());
    if (enabled) enabled_.push_back(state);
    dirty_ = true;
}

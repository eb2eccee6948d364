// The slider: layout from its pictures and the value from touches.
#include "eng/SliderBar.h"

#include <algorithm>
#include <cmath>

namespace eng {

SliderBar* SliderBar::create(Node* track, Node* progress, Node* thumb) {
    if (!track || !progress || !thumb) return nullptr;
    auto* slider = new SliderBar();
    slider->autorelease();
    slider->track_ = track;
    slider->progress_ = progress;
    slider->thumb_ = thumb;
    slider->addChild(track, 0);
    slider->addChild(progress, 1);
    slider->addChild(thumb, 2);
    slider->needsLayout();
    return slider;
}

void SliderBar::needsLayout() {
    // Pictures that arrive later are laid out the same way, in the next draw.
    const Size own = track_->getContentSize();
    // A mirrored track has a negative scale, hence the absolute values.
    const Size size{own.width * std::fabs(track_->getScaleX()), own.height * std::fabs(track_->getScaleY())};
    laidOutFor_ = own;
    track_->setAnchorPoint(0, 0);
    progress_->setAnchorPoint(0, 0);
    thumb_->setAnchorPoint(0.5f, 0.5f);
    setContentSize(size.width, size.height);
    track_->setPosition(0, 0);
    progress_->setPosition(0, 0);
    const float range = max_ - min_;
    // For example, with a range of 0 to 10, a value of 2.5 and a track 200 wide, t is 0.25; a
    // progress picture 50 wide is scaled by 200 * 0.25 / 50 = 1 and the thumb sits at x = 50. An
    // empty range gives t = 0.
    const float t = range > 0 ? (value_ - min_) / range : 0;
    const Size bar = progress_->getContentSize();
    if (bar.width > 0) progress_->setScale(size.width * t / bar.width, progress_->getScaleY());
    thumb_->setPosition(size.width * t, size.height / 2);
}

void SliderBar::visit(const Mat4& parentTransform) {
    const Size own = track_->getContentSize();
    if (own.width != laidOutFor_.width || own.height != laidOutFor_.height) needsLayout();
    ControlBase::visit(parentTransform);
}

void SliderBar::setValue(float value) {
    // std::clamp needs its low bound not above its high one, hence the std::max.
    const float clamped = std::clamp(value, min_, std::max(min_, max_));
    // An unchanged value sends no event and lays nothing out.
    if (clamped == value_) return;
    value_ = clamped;
    needsLayout();
    sendActionsForControlEvents(kValueChanged, nullptr);
}

void SliderBar::setMinimumValue(float value) {
    min_ = value;
    if (max_ < min_) max_ = min_;
    setValue(value_);
    // setValue returns early if the value still fits, yet its share of the range has changed: 5
    // moves from 0.5 to 0 when 0 to 10 becomes 5 to 10.
    needsLayout();
}

void SliderBar::setMaximumValue(float value) {
    max_ = value;
    if (min_ > max_) min_ = max_;
    setValue(value_);
    needsLayout();
}

void SliderBar::setValueFromTouch(const Touch* touch) {
    const float width = getContentSize().width;
    if (width <= 0) return;
    const float t = std::clamp(convertToNodeSpace(getTouchLocation(touch)).x / width, 0.0f, 1.0f);
    setValue(min_ + (max_ - min_) * t);
}

bool SliderBar::touchBegan(Touch* touch) {
    if (!canTakeTouch(touch)) return false;
    // A value-changed handler may drop the last other reference to the slider; this one keeps it
    // alive until isRunning has been read. If the handler took it out of the scene, the touch is
    // not kept.
    retain();
    setValueFromTouch(touch);
    const bool stays = isRunning();
    release();
    return stays;
}

void SliderBar::touchMoved(Touch* touch) {
    setValueFromTouch(touch);
}

void SliderBar::touchEnded(Touch* touch) {
    setValueFromTouch(touch);
}

}  // namespace eng

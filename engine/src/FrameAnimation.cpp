/*
 * Keeps an ordered list of sprite frames, each lasting a number of delay units, retained when
 * added and released in the destructor, and turns units into time with one shared factor.
 */
#include "eng/FrameAnimation.h"

#include "eng/SpriteFrame.h"

namespace eng {

FrameAnimation* FrameAnimation::create(const std::vector<AnimFrame>& frames, float delayPerUnit, unsigned loops) {
    FrameAnimation* animation = new FrameAnimation();
    animation->frames_.reserve(frames.size());
    for (const AnimFrame& frame : frames) animation->addFrame(frame.spriteFrame, frame.delayUnits, frame.playTimeMs);
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = loops;
    animation->autorelease();
    return animation;
}

FrameAnimation::~FrameAnimation() {
    for (AnimFrame& frame : frames_) frame.spriteFrame->release();
}

void FrameAnimation::addFrame(SpriteFrame* frame, float delayUnits, uint32_t playTimeMs) {
    // A null frame is dropped, so the list can be shorter than the input and the destructor can
    // release without a check.
    if (!frame) return;
    frame->retain();
    frames_.push_back(AnimFrame{frame, delayUnits, playTimeMs});
}

float FrameAnimation::getTotalDelayUnits() const {
    float units = 0;
    for (const AnimFrame& frame : frames_) units += frame.delayUnits;
    return units;
}

float FrameAnimation::duration() const {
    // Units 1, 2 and 1 at 0.1 per unit give 0.4; loops_ is not counted in.
    return getTotalDelayUnits() * delayPerUnit_;
}

}  // namespace eng

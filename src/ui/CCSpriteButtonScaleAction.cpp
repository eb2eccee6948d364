#include "ui/CCSpriteButtonScaleAction.h"

#include "ui/CCControlSpriteButton.h"

CCSpriteButtonScaleAction* CCSpriteButtonScaleAction::create(float duration, float sx, float sy, int event,
                                                             eng::Touch* touch) {
    auto* action = new CCSpriteButtonScaleAction(duration, sx, sy, event, touch);
    action->autorelease();
    return action;
}

CCSpriteButtonScaleAction::CCSpriteButtonScaleAction(float duration, float sx, float sy, int event, eng::Touch* touch)
    : ScaleToAction(duration, sx, sy), event_(event), touch_(touch) {
    if (touch_) touch_->retain();
}

CCSpriteButtonScaleAction::~CCSpriteButtonScaleAction() {
    if (touch_) touch_->release();
}

void CCSpriteButtonScaleAction::stop() {
    auto* button = dynamic_cast<CCControlSpriteButton*>(getTarget());
    ScaleToAction::stop();
    // Once only, and only to a button still in a running scene: a button
    // being torn down hears nothing.
    if (!delivering_) return;
    delivering_ = false;
    if (button && button->isRunning()) {
        retain();
        button->DealTouchEndCallBack(event_, touch_);
        release();
    }
}

eng::NodeAction* CCSpriteButtonScaleAction::copyWithZone() {
    return nullptr;  // carries one touch's event: never copied
}

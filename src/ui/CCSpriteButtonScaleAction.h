#pragma once
// The last step of a sprite button's touch animation: a scale back to the
// button's base scale that carries the release's event and its touch, and
// hands them to the button once, when it stops.
#include "eng/BasicActions.h"
#include "eng/TouchRouter.h"

class CCSpriteButtonScaleAction : public eng::ScaleToAction {
public:
    static CCSpriteButtonScaleAction* create(float duration, float sx, float sy, int event, eng::Touch* touch);
    ~CCSpriteButtonScaleAction() override;
    const char* ScriptTypeName() const override { return "CCSpriteButtonScaleAction"; }

    int getEvent() const { return event_; }
    eng::Touch* getTouch() const { return touch_; }
    // Whether the event is still to be delivered.
    bool isDelivering() const { return delivering_; }
    void cancelDelivery() { delivering_ = false; }

    void stop() override;
    eng::NodeAction* copyWithZone() override;

protected:
    CCSpriteButtonScaleAction(float duration, float sx, float sy, int event, eng::Touch* touch);

private:
    int event_;
    eng::Touch* touch_;  // retained; may be null
    bool delivering_ = true;
};

#pragma once
// The push button's last touch-animation step: the sprite button's, under
// its own name.
#include "ui/CCSpriteButtonScaleAction.h"

class CCButtonScaleAction : public CCSpriteButtonScaleAction {
public:
    static CCButtonScaleAction* create(float duration, float sx, float sy, int event, eng::Touch* touch) {
        auto* action = new CCButtonScaleAction(duration, sx, sy, event, touch);
        action->autorelease();
        return action;
    }
    const char* ScriptTypeName() const override { return "CCButtonScaleAction"; }

private:
    using CCSpriteButtonScaleAction::CCSpriteButtonScaleAction;
};

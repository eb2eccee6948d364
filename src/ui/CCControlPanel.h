#pragma once
// A panel that takes the touches falling on it, so nothing drawn below sees
// them, and tells a tap (32) from a release after a far move or outside (64).
#include "eng/ControlBase.h"

class CCControlPanel : public eng::ControlBase {
public:
    static CCControlPanel* create();  // autoreleased
    const char* ScriptTypeName() const override { return "CCControlPanel"; }

    bool touchBegan(eng::Touch* touch) override;
    void touchMoved(eng::Touch* touch) override;
    void touchEnded(eng::Touch* touch) override;
    void touchCancelled(eng::Touch* touch) override;

protected:
    CCControlPanel();
};

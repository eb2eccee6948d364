/*
 * Accepts the touches that canTakeTouch allows and reports their release as a tap or not. Once a
 * touch has moved far the flag stays set until the next touch begins, so coming back to the start
 * makes no tap.
 */
#include "ui/CCControlPanel.h"

CCControlPanel* CCControlPanel::create() {
    auto* panel = new CCControlPanel();
    panel->autorelease();
    return panel;
}

CCControlPanel::CCControlPanel() {
    // A panel's position is its bottom-left corner.
    setAnchorPoint(0, 0);
}

bool CCControlPanel::touchBegan(eng::Touch* touch) {
    if (!canTakeTouch(touch)) return false;
    setMovedFar(false);
    return true;
}

void CCControlPanel::touchMoved(eng::Touch* touch) {
    if (hasMovedFar(touch)) setMovedFar(true);
}

void CCControlPanel::touchEnded(eng::Touch* touch) {
    if (hasMovedFar(touch)) setMovedFar(true);
    sendActionsForControlEvents(!isMovedFar() && isTouchInside(touch) ? kTouchUpInside : kTouchUpOutside, touch);
}

void CCControlPanel::touchCancelled(eng::Touch*) {}

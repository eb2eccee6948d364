/*
 * Flips the selection when a touch begins, not when it ends, and keeps the selected sprite as a
 * child only while the button is selected. Touches and setSelected both go through applySelection,
 * which updates the state before the sprite and sends no event. toggleByTouch adds the value
 * changed event, so setSelected alone stays silent here.
 */
#include "ui/CCControlCheckButton.h"

CCControlCheckButton* CCControlCheckButton::create(eng::Node* label, eng::Node* background, eng::Node* selected) {
    auto* button = new CCControlCheckButton();
    button->autorelease();
    button->setUp(label, background, selected);
    return button;
}

CCControlCheckButton* CCControlCheckButton::create() {
    auto* button = new CCControlCheckButton();
    button->autorelease();
    return button;
}

CCControlCheckButton::~CCControlCheckButton() {
    if (selectedSprite_) selectedSprite_->release();
}

void CCControlCheckButton::setUp(eng::Node* label, eng::Node* background, eng::Node* selected) {
    if (label) addChild(label, 1);
    if (background) setBackgroundSpriteForState(background, kStateNormal);
    if (selected) {
        // This reference keeps the sprite alive while it is detached, that is, while the button is
        // not selected. The destructor gives it back.
        selected->retain();
        selectedSprite_ = selected;
    }
    needsLayout();
    showSelectedSprite();
}

void CCControlCheckButton::showSelectedSprite() {
    if (!selectedSprite_) return;
    const bool shown = selectedSprite_->getParent() == this;
    if (isSelected() && !shown) {
        addChild(selectedSprite_, 0);
        selectedSprite_->setAnchorPoint(0.5f, 0.5f);
        selectedSprite_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    } else if (!isSelected() && shown) {
        selectedSprite_->removeFromParent();
    }
}

void CCControlCheckButton::applySelection(bool selected) {
    if (selected == isSelected()) return;
    // Named in full: a virtual call would come back through setSelected to this method.
    CCControlSpriteButton::setSelected(selected);
    showSelectedSprite();
}

void CCControlCheckButton::setSelected(bool selected) {
    applySelection(selected);
}

void CCControlCheckButton::setTextInterval(int interval) {
    textInterval_ = interval;
    needsLayout();
}

void CCControlCheckButton::toggleByTouch() {
    applySelection(!isSelected());
    sendActionsForControlEvents(kValueChanged, nullptr);
}

bool CCControlCheckButton::touchBegan(eng::Touch* touch) {
    if (!canTakeTouch(touch)) return false;
    // A handler of the event may remove this button. The extra reference keeps it valid until
    // isRunning has been read, and a button no longer running gives up the touch.
    retain();
    toggleByTouch();
    const bool stays = isRunning();
    release();
    return stays;
}

void CCControlCheckButton::touchCancelled(eng::Touch* touch) {
    retain();
    // Scripts that saw the toggle at touch down hear that it was undone.
    const bool wasSelected = isSelected();
    applySelection(false);
    setState(kStateNormal);
    if (wasSelected) sendActionsForControlEvents(kValueChanged, nullptr);
    sendActionsForControlEvents(kTouchCancel, touch);
    release();
}

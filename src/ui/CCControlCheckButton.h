#pragma once
// A button that toggles its selection when a touch begins on it, showing a
// selected sprite over its background while selected.
#include "ui/CCControlSpriteButton.h"

class CCControlCheckButton : public CCControlSpriteButton {
public:
    // Autoreleased; the selected sprite is shown while selected.
    static CCControlCheckButton* create(eng::Node* label, eng::Node* background, eng::Node* selected);
    static CCControlCheckButton* create();
    ~CCControlCheckButton() override;
    const char* ScriptTypeName() const override { return "CCControlCheckButton"; }

    // Sets the matching state (8 or 1) when it changes.
    void setSelected(bool selected) override;
    // The space between the box and the title.
    void setTextInterval(int interval);
    int getTextInterval() const { return textInterval_; }

    bool touchBegan(eng::Touch* touch) override;
    void touchMoved(eng::Touch*) override {}
    void touchEnded(eng::Touch*) override {}
    void touchCancelled(eng::Touch* touch) override;

protected:
    CCControlCheckButton() = default;
    void setUp(eng::Node* label, eng::Node* background, eng::Node* selected);
    // Selection as it changed by a touch: the radio button's differs.
    virtual void toggleByTouch();
    void showSelectedSprite();
    // The selection, its state (8 or 1) and sprite, without an event.
    void applySelection(bool selected);

private:
    eng::Node* selectedSprite_ = nullptr;  // retained
    int textInterval_ = 0;
};

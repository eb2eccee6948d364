#pragma once
// A titled button whose per-state backgrounds are nine-slice pictures
// stretched to the button's size. It presses and springs back like the
// sprite button, with the same constants and action tag.
#include "ui/CCControlSpriteButton.h"

class PushButton : public CCControlSpriteButton {
public:
    // Autoreleased; a size of 0 or less takes the default font size.
    static PushButton* create(const std::string& title, const std::string& font, float size);
    const char* ScriptTypeName() const override { return "PushButton"; }

    // A nine-slice picture (or any node) drawn behind the title in that state.
    void setBackgroundForState(eng::Node* background, int state) { setBackgroundSpriteForState(background, state); }
    void needsLayout() override;

protected:
    PushButton() = default;
    CCSpriteButtonScaleAction* makeScaleStep(float duration, float sx, float sy, int event, eng::Touch* touch) override;
};

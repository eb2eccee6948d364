/*
 * Creates an autoreleased titled button, refits its shown background at each layout, and supplies
 * the scale step that ends its touch animation.
 */
#include "ui/PushButton.h"

#include "eng/NineSliceSprite.h"
#include "ui/CCButtonScaleAction.h"

PushButton* PushButton::create(const std::string& title, const std::string& font, float size) {
    auto* button = new PushButton();
    button->autorelease();
    button->setFontForTitles(font, size);
    button->setTitleForState(title, kStateNormal);
    return button;
}

void PushButton::needsLayout() {
    CCControlSpriteButton::needsLayout();
    // The background stretches to the button; a nine-slice picture keeps its
    // corners while doing so.
    if (auto* background = dynamic_cast<eng::NineSliceSprite*>(shownBackground())) {
        // A missing background or another kind of node fails the cast and keeps what the base
        // layout gave it.
        const eng::Size size = getContentSize();
        const eng::Size now = background->getContentSize();
        // An already fitted picture is left alone; a 100x40 one in a 120x40 button is set to
        // 120x40.
        if (now.width != size.width || now.height != size.height) background->setPreferredSize(size.width, size.height);
    }
}

CCSpriteButtonScaleAction* PushButton::makeScaleStep(float duration, float sx, float sy, int event,
                                                     eng::Touch* touch) {
    return CCButtonScaleAction::create(duration, sx, sy, event, touch);
}

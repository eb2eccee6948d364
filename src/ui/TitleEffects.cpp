#include "ui/TitleEffects.h"

void TitleEffects::applyOutline(eng::TextLabel* label) const {
    // A label without text has no texture to redraw yet.
    if (!label || !label->getTexture()) return;
    if (outlineOn_) label->enableStroke(outlineColor_, outlineSize_);
    else label->disableStroke();
}

void TitleEffects::applyShadow(eng::TextLabel* label) const {
    if (!label || !label->getTexture()) return;
    if (shadowOn_) label->enableShadow(shadowColor_, shadowSize_, shadowOpacity_);
    else label->disableShadow();
}

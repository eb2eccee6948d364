#pragma once
// A button title's outline and shadow settings. Setters answer whether the
// value changed, so the button touches its label only then; the apply calls
// put the settings on a label that already shows text.
#include "eng/DrawTypes.h"
#include "eng/TextLabel.h"

class TitleEffects {
public:
    bool setOutlineOn(bool on) { return change(outlineOn_, on, outlineChanged_); }
    bool setOutlineColor(eng::Color3B color) { return change(outlineColor_, color, outlineChanged_); }
    bool setOutlineSize(float size) { return size > 0 && change(outlineSize_, size, outlineChanged_); }
    bool setShadowOn(bool on) { return change(shadowOn_, on, shadowChanged_); }
    bool setShadowColor(eng::Color3B color) { return change(shadowColor_, color, shadowChanged_); }
    bool setShadowSize(float size) { return size > 0 && change(shadowSize_, size, shadowChanged_); }
    bool setShadowOpacity(float opacity) { return change(shadowOpacity_, opacity, shadowChanged_); }

    void applyOutline(eng::TextLabel* label) const;
    void applyShadow(eng::TextLabel* label) const;
    // Whether a setter changed the outline or the shadow: untouched defaults
    // are not forced onto titles.
    bool outlineChanged() const { return outlineChanged_; }
    bool shadowChanged() const { return shadowChanged_; }

    bool outlineOn() const { return outlineOn_; }
    eng::Color3B outlineColor() const { return outlineColor_; }
    float outlineSize() const { return outlineSize_; }
    bool shadowOn() const { return shadowOn_; }
    eng::Color3B shadowColor() const { return shadowColor_; }
    float shadowSize() const { return shadowSize_; }
    float shadowOpacity() const { return shadowOpacity_; }

private:
    template <class T>
    bool change(T& field, const T& value, bool& changed) {
        if (field == value) return false;
        field = value;
        changed = true;
        return true;
    }
    bool outlineOn_ = true;
    eng::Color3B outlineColor_{0, 26, 93};
    float outlineSize_ = 1;
    bool shadowOn_ = false;
    eng::Color3B shadowColor_{0, 26, 93};
    float shadowSize_ = 1, shadowOpacity_ = 1;
    bool outlineChanged_ = false, shadowChanged_ = false;
};

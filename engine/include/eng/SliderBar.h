#pragma once
// A slider: a track, a progress bar over it and a thumb; a touch on it sets
// the value from where it falls along the track.
#include "eng/ControlBase.h"

namespace eng {

class SliderBar : public ControlBase {
public:
    // Autoreleased; null without all three pictures.
    static SliderBar* create(Node* track, Node* progress, Node* thumb);
    const char* ScriptTypeName() const override { return "SliderBar"; }

    // Clamped to the range; sends value changed (256) when it changes.
    void setValue(float value);
    float getValue() const { return value_; }
    void setMinimumValue(float value);
    void setMaximumValue(float value);
    float getMinimumValue() const { return min_; }
    float getMaximumValue() const { return max_; }

    bool touchBegan(Touch* touch) override;
    void touchMoved(Touch* touch) override;
    void touchEnded(Touch* touch) override;
    void needsLayout() override;
    void visit(const Mat4& parentTransform) override;

protected:
    SliderBar() = default;

private:
    void setValueFromTouch(const Touch* touch);
    Node* track_ = nullptr;     // children
    Node* progress_ = nullptr;
    Node* thumb_ = nullptr;
    Size laidOutFor_;           // the track size the layout used
    float value_ = 0, min_ = 0, max_ = 1;
};

}  // namespace eng

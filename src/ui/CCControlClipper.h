#pragma once
// A control that shows its children only inside its own box and lets touches
// reach the controls inside it only there.
#include "eng/ControlBase.h"

class CCControlClipper : public eng::ControlBase {
public:
    static CCControlClipper* create();  // autoreleased; anchor (0, 0)
    const char* ScriptTypeName() const override { return "CCControlClipper"; }

    // The box through every ancestor's transform, in scene coordinates (a
    // negative scale counts as positive): where touches reach its children.
    eng::Rect getViewRect() const;
    // Inside the view rectangle, and inside the clipper around it, if any.
    bool touchHitInside(const eng::Touch* touch) const override;
    bool clipsTouches() const override { return true; }
    bool touchBegan(eng::Touch*) override { return false; }
    // Clip rectangles pushed and not yet popped (0 outside its visit).
    int getClipDepth() const { return clipDepth_; }

    void visit(const eng::Mat4& parentTransform) override;

protected:
    CCControlClipper();

private:
    int clipDepth_ = 0;
};

/*
 * Draws a control's children under a clip rectangle and answers whether a touch lies inside its
 * box. Drawing and touches use separate rectangles: visit projects the content box to design
 * points for the sink, while touchHitInside works on the box in world coordinates.
 */
#include "ui/CCControlClipper.h"

#include <algorithm>

#include "eng/FrameDriver.h"
#include "eng/RenderSink.h"

CCControlClipper* CCControlClipper::create() {
    auto* clipper = new CCControlClipper();
    clipper->autorelease();
    return clipper;
}

CCControlClipper::CCControlClipper() {
    setAnchorPoint(0, 0);
}

eng::Rect CCControlClipper::getViewRect() const {
    return getBoundingBoxInWorld();
}

bool CCControlClipper::touchHitInside(const eng::Touch* touch) const {
    // When the parent is itself a clipper it must accept the touch first, and it asks its own
    // parent in the same way.
    if (auto* parentClipper = dynamic_cast<const CCControlClipper*>(getParent())) {
        if (!parentClipper->touchHitInside(touch)) return false;
    }
    const eng::Vec2 p = getTouchLocation(touch);
    const eng::Rect r = getViewRect();
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height;
}

void CCControlClipper::visit(const eng::Mat4& parentTransform) {
    if (!isVisible()) return;
    eng::RenderSink* sink = eng::RenderSink::current();
    if (!sink) {
        ControlBase::visit(parentTransform);
        return;
    }
    // The content box through what draws it, from clip space to design points.
    const eng::Mat4 transform = parentTransform * nodeToParentTransform();
    const eng::Size design = eng::FrameDriver::shared()->getWinSize();
    const eng::Size size = getContentSize();
    // All four corners are projected because a rotated box has its extremes at any of them. The
    // clip is the upright rectangle around them.
    const float xs[4] = {0, size.width, 0, size.width}, ys[4] = {0, 0, size.height, size.height};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const float* m = transform.m;
        const float w = m[3] * xs[i] + m[7] * ys[i] + m[15];
        const float cx = (m[0] * xs[i] + m[4] * ys[i] + m[12]) / (w != 0 ? w : 1);
        const float cy = (m[1] * xs[i] + m[5] * ys[i] + m[13]) / (w != 0 ? w : 1);
        // Clip space runs from -1 to 1: with a design width of 960, cx = 0 gives x = 480.
        const float x = (cx + 1) / 2 * design.width, y = (cy + 1) / 2 * design.height;
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    // Done before the push, so draws already pending are not cut by this clip.
    eng::FlushPendingDraws();
    sink->pushClip(eng::Rect{minX, minY, maxX - minX, maxY - minY});
    ++clipDepth_;
    ControlBase::visit(parentTransform);
    sink->popClip();
    --clipDepth_;
    // What follows draws without this clip.
    sink->applyClipForImmediateDraw();
}

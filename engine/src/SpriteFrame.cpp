/*
 * Describes a piece of a texture for sprites to show: create fills in the rectangle, placement and
 * untrimmed size and retains the texture, which the destructor releases.
 */
#include "eng/SpriteFrame.h"

#include <cmath>
#include <utility>

#include "eng/Texture2D.h"

namespace eng {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
    // An untrimmed frame: no offset, and the original size is the rectangle's own, made positive
    // if a side is negative.
    return create(texture, rect, false, Vec2{}, Size{std::fabs(rect.width), std::fabs(rect.height)});
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated, Vec2 offset,
                                 Size originalSize) {
    if (!texture) return nullptr;
    SpriteFrame* frame = new SpriteFrame();
    texture->retain();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

void SpriteFrame::setHitData(bool flag, uint32_t value, std::vector<Rect> rects) {
    hitFlag_ = flag;
    hitValue_ = value;
    hitRects_ = std::move(rects);
}

}  // namespace eng

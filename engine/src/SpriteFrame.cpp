/*
 * Pairs a texture with a rect inside it and holds a reference to the texture for as long as the
 * frame lives.
 */
#include "eng/SpriteFrame.h"

#include "eng/Texture2D.h"

namespace eng {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
    if (!texture) return nullptr;
    SpriteFrame* frame = new SpriteFrame();
    texture->retain();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

}  // namespace eng

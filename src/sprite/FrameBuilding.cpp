/*
 * Turns parsed records into engine animations. MakeAnimation builds each frame through
 * MakeSpriteFrame and needs the textures in the order of the file's image records. ApplyHitGroup
 * comes afterwards, because it writes into a frame the animation already has.
 */
#include "sprite/FrameBuilding.h"

#include <cstdlib>

#include "diag/Log.h"
#include "eng/FrameAnimation.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"

eng::SpriteFrame* MakeSpriteFrame(eng::Texture2D* texture, const csprite::FrameRecord& record, bool mirrored,
                                  double scale, const std::string& animation) {
    if (record.width == 0 || record.height == 0)
        CCLog(3, "csprite frame of %s has a zero width or height", animation.c_str());
    // Position is a fraction but size is in pixels: left 0.25 on a texture 512 wide gives x 128.
    const eng::Rect rect{record.left * static_cast<float>(texture->getPixelsWide()),
                         record.top * static_cast<float>(texture->getPixelsHigh()), static_cast<float>(record.width),
                         static_cast<float>(record.height)};
    // The rectangle keeps the sign that mirrors an axis, while the size must be positive: width
    // -40 gives -40 above and 40 here.
    const eng::Size untrimmed{static_cast<float>(std::abs(record.width)), static_cast<float>(std::abs(record.height))};
    eng::SpriteFrame* frame =
        eng::SpriteFrame::create(texture, rect, false, eng::Vec2{record.offsetX, record.offsetY}, untrimmed);
    if (!frame) return nullptr;
    frame->setMirrored(mirrored);
    frame->setFrameScale(static_cast<float>(scale));
    return frame;
}

eng::FrameAnimation* MakeAnimation(const csprite::AnimationRecord& record,
                                   const std::vector<eng::Texture2D*>& textures, bool mirrored, double scale) {
    // The record's unit is in milliseconds and is passed on in seconds: 50 becomes 0.05.
    eng::FrameAnimation* anim = eng::FrameAnimation::create({}, static_cast<float>(record.unitMs) / 1000.0f, 2);
    for (const csprite::FrameRecord& frame : record.frames) {
        // A frame whose texture is absent or null is skipped, so the animation can end up with
        // fewer frames than the record.
        eng::Texture2D* texture = frame.image < textures.size() ? textures[frame.image] : nullptr;
        if (!texture) continue;
        anim->addFrame(MakeSpriteFrame(texture, frame, mirrored, scale, record.name), 1, frame.playTime);
    }
    anim->setLoopType(record.loopType);
    anim->setRestoreOriginalFrame(false);
    return anim;
}

eng::FrameAnimation* MakePictureAnimation(eng::Texture2D* texture) {
    const float w = static_cast<float>(texture->getPixelsWide()), h = static_cast<float>(texture->getPixelsHigh());
    eng::SpriteFrame* frame = eng::SpriteFrame::create(texture, eng::Rect{0, 0, w, h}, false, eng::Vec2{}, eng::Size{w, h});
    eng::FrameAnimation* anim = eng::FrameAnimation::create({}, 1.0f, 2);
    anim->addFrame(frame, 1, 0);
    anim->setLoopType(0);
    anim->setRestoreOriginalFrame(false);
    return anim;
}

void ApplyHitGroup(eng::FrameAnimation* anim, const csprite::HitGroup& group) {
    // Hit data goes to single-frame animations only; with no frames, the index 0 below would be
    // out of range.
    if (anim->frameCount() != 1) return;
    std::vector<eng::Rect> rects;
    rects.reserve(group.rects.size());
    for (const csprite::HitRect& r : group.rects)
        rects.push_back(eng::Rect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                  static_cast<float>(r.height)});
    anim->getFrames()[0].spriteFrame->setHitData(group.flag == 1, group.value, std::move(rects));
}

size_t FrameCount(const eng::FrameAnimation* anim) {
    return anim->frameCount();
}

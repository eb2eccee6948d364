#pragma once
// Engine sprite frames and frame animations from packed sprite records.
#include <cstdint>
#include <string>
#include <vector>

#include "sprite/CspriteFile.h"

namespace eng {
class FrameAnimation;
class SpriteFrame;
class Texture2D;
}  // namespace eng

// One frame of a record over its picture's texture; autoreleased.
eng::SpriteFrame* MakeSpriteFrame(eng::Texture2D* texture, const csprite::FrameRecord& record, bool mirrored,
                                  double scale, const std::string& animation);
// The animation of record's frames (delay unit = record unit, two loops, no
// restore of the first frame); textures by picture index. Autoreleased.
eng::FrameAnimation* MakeAnimation(const csprite::AnimationRecord& record,
                                   const std::vector<eng::Texture2D*>& textures, bool mirrored, double scale);
// The one animation "main" of a plain picture: one frame over the whole texture, 1 s a unit.
eng::FrameAnimation* MakePictureAnimation(eng::Texture2D* texture);
// Gives the single frame of anim the hit group's flag, value and rectangles.
void ApplyHitGroup(eng::FrameAnimation* anim, const csprite::HitGroup& group);
// The number of frames of anim.
size_t FrameCount(const eng::FrameAnimation* anim);

#pragma once
// A rectangle of a texture, in pixels with the origin at the top-left corner,
// and how a sprite shows it: its offset and untrimmed size, and the marks that
// packed sprite files put on a frame (mirrored, a frame scale, hit data).
#include <cstdint>
#include <vector>

#include "eng/DrawTypes.h"
#include "eng/Geometry.h"
#include "eng/Ref.h"

namespace eng {

class Texture2D;

class SpriteFrame : public Ref {
public:
    // Autoreleased; retains the texture. Null without a texture. The untrimmed
    // size is the rectangle's (absolute) size, the offset zero.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect);
    // A negative width or height in rect shows that axis mirrored. The offset
    // moves the picture from the centre of the untrimmed size (y up).
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated, Vec2 offset,
                               Size originalSize);
    ~SpriteFrame() override;
    const char* ScriptTypeName() const override { return "SpriteFrame"; }

    Texture2D* getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 getOffset() const { return offset_; }
    Size getOriginalSize() const { return originalSize_; }

    // Shown mirrored left to right (the mirrored copy of an animation).
    bool isMirrored() const { return mirrored_; }
    void setMirrored(bool mirrored) { mirrored_ = mirrored; }
    // Stored for the nodes that read it; sprites do not apply it. 1 by default.
    float frameScale() const { return frameScale_; }
    void setFrameScale(float scale) { frameScale_ = scale; }
    // Hit data: a flag, a value and rectangles in the frame's pixels.
    bool hitFlag() const { return hitFlag_; }
    uint32_t hitValue() const { return hitValue_; }
    const std::vector<Rect>& hitRects() const { return hitRects_; }
    void setHitData(bool flag, uint32_t value, std::vector<Rect> rects);

private:
    SpriteFrame() = default;
    Texture2D* texture_ = nullptr;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    bool mirrored_ = false;
    float frameScale_ = 1;
    bool hitFlag_ = false;
    uint32_t hitValue_ = 0;
    std::vector<Rect> hitRects_;
};

}  // namespace eng

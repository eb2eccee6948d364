#pragma once
// A rectangle of a texture, in pixels with the origin at the top-left corner.
#include "eng/DrawTypes.h"
#include "eng/Ref.h"

namespace eng {

class Texture2D;

class SpriteFrame : public Ref {
public:
    // Autoreleased; retains the texture. Null without a texture.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect);
    ~SpriteFrame() override;
    const char* ScriptTypeName() const override { return "SpriteFrame"; }
    Texture2D* getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }

private:
    SpriteFrame() = default;
    Texture2D* texture_ = nullptr;
    Rect rect_;
};

}  // namespace eng

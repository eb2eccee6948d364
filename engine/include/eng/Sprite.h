#pragma once
// A textured quad node: a rectangle of a texture, flipped, tinted and faded,
// drawn through the render sink as one clip-space quad, so sprites under any
// transforms batch together.
#include <string>

#include "eng/DrawTypes.h"
#include "eng/Node.h"
#include "eng/RenderSink.h"

namespace eng {

class GLProgram;
class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    // The whole picture of the file, through the texture cache; null when it cannot be read.
    static Sprite* create(const std::string& path);
    // The whole texture, or the rectangle of it (pixels, origin top-left). Null without a texture.
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    ~Sprite() override;
    const char* ScriptTypeName() const override { return "Sprite"; }

    // Keeps the texture rectangle when the new texture is at least as large; else the whole texture.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_; }
    // The rectangle shown, in texture pixels from the top-left; the content size
    // follows it. A frame's offset and mirror mark no longer apply.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }
    // Shows the frame: its texture and rectangle (texture coordinates from x to
    // x + w and y to y + h, so a negative size mirrors that axis), its untrimmed
    // size as the content size with the picture centred in it and moved by the
    // frame's offset (y up), mirrored left to right when the frame is marked so
    // (together with the sprite's own flip). Nothing for a null frame.
    void setDisplayFrame(SpriteFrame* frame);
    // Where the picture sits in the content box: the frame offset (zero for a plain rectangle).
    Vec2 getFrameOffset() const { return frameOffset_; }
    bool isFrameMirrored() const { return frameMirrored_; }
    // Shows what other shows: its texture, rectangle, content size, frame
    // offset and mirror mark, and flips (not its colour, opacity or transform).
    void copyPictureFrom(const Sprite& other);
    // Shows nothing: no texture, texture rectangle (0, 0, 0, 0); the content size is kept.
    void clearPicture();
    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool isFlipX() const { return flipX_; }
    bool isFlipY() const { return flipY_; }
    void setColor(Color3B color);
    Color3B getColor() const { return color_; }
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }
    // The program by shade ("ShaderPositionTextureColorNMVP", "ShaderPositionGray",
    // "ShaderPositionRed"), unless one was set by hand.
    void setShade(SpriteShade shade);
    SpriteShade getShade() const { return shade_; }
    // A program of one's own (retained); null goes back to the shade's program.
    void setShaderProgram(GLProgram* program);
    bool hasOwnShaderProgram() const { return ownProgram_; }
    // The program the sprite draws with now; null when none can be had.
    GLProgram* getShaderProgram();

    // The quad in node space: positions in points, colour, texture coordinates.
    const V3F_C4B_T2F_Quad& getQuad() const { return quad_; }
    // Counts changes of the quad (rectangle, flip, colour, opacity, texture).
    unsigned getQuadChanges() const { return quadChanges_; }
    // The quad with its positions multiplied by transform (x, y, z of the result).
    void transformQuad(const Mat4& transform, V3F_C4B_T2F_Quad* out) const;
    // Any quad's positions multiplied by transform (colours and texture coordinates kept).
    static void TransformQuad(const Mat4& transform, const V3F_C4B_T2F_Quad& in, V3F_C4B_T2F_Quad* out);

    void draw(const Mat4& transform) override;

    // Picking: by the bounding box only, or (the default) by the texture's hit
    // mask where it has one.
    void setPickByBox(bool on) { pickByBox_ = on; }
    bool isPickByBox() const { return pickByBox_; }
    // Whether a point in node space (points from the bottom-left of the content)
    // hits the sprite: inside its content and, unless picked by box, on an
    // opaque texel of a texture that has a hit mask.
    bool hitTestLocal(float x, float y) const;

protected:
    Sprite() = default;
    bool initWithTexture(Texture2D* texture, const Rect& rect);

private:
    void updateQuad();

    Texture2D* texture_ = nullptr;
    Rect rect_;
    Vec2 frameOffset_;
    Vec2 quadOrigin_;  // the picture's lower-left corner in the content box
    bool frameMirrored_ = false;
    bool flipX_ = false, flipY_ = false;
    Color3B color_;
    uint8_t opacity_ = 255;
    BlendFunc blend_;
    SpriteShade shade_ = SpriteShade::Normal;
    GLProgram* program_ = nullptr;  // retained
    bool ownProgram_ = false;
    V3F_C4B_T2F_Quad quad_;
    unsigned quadChanges_ = 0;
    bool pickByBox_ = false;
    // What the last draw queued; read by the render sink until its next flush.
    V3F_C4B_T2F_Quad clipQuad_;
    QuadDraw queued_;
};

}  // namespace eng

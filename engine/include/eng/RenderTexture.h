#pragma once
// An off-screen target: a texture behind a framebuffer object. Between begin()
// and end() drawing lands in the texture, with node coordinates equal to texel
// coordinates from the bottom-left. Both flush the render sink, so work queued
// before begin() goes to the previous target and work queued inside to this one.
#include <cstdint>
#include <vector>

#include "eng/Node.h"

namespace eng {

class Sprite;
class Texture2D;

class RenderTexture : public Node {
public:
    // Autoreleased; null when the framebuffer cannot be completed.
    static RenderTexture* create(int width, int height);
    ~RenderTexture() override;
    const char* ScriptTypeName() const override { return "RenderTexture"; }

    Texture2D* getTexture() const { return texture_; }
    // A sprite showing the texture upright (GL's rows run bottom-up), drawn as this node's content.
    Sprite* getSprite() const { return sprite_; }

    void begin();
    // begin(), then clears the texture to the colour.
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Clears the texture to the colour now.
    void clear(float r, float g, float b, float a);
    // The texture's pixels as RGBA8, top row first.
    bool readPixels(std::vector<uint8_t>* rgba);

    void visit(const Mat4& parentTransform) override;

protected:
    RenderTexture() = default;
    bool init(int width, int height);

private:
    Texture2D* texture_ = nullptr;
    Sprite* sprite_ = nullptr;
    unsigned framebuffer_ = 0;
    uint64_t contextSerial_ = 0;
    int width_ = 0, height_ = 0;
    int previousFramebuffer_ = 0;
    int previousViewport_[4] = {0, 0, 0, 0};
    bool begun_ = false;
};

}  // namespace eng

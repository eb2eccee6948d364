#pragma once
// The render object of one quad of an engine QuadDraw (sprites, batch nodes).
// One instance is pointed at each quad in turn, or at all the quads of a draw
// that sets uniforms: the queue copies what it needs while it queues, and the
// texture slot it reads lives in the QuadDraw.
#include "eng/RenderSink.h"
#include "render/RenderObject.h"

class QuadRenderObject final : public RenderObject {
public:
    // count quads from quad on.
    void select(const eng::QuadDraw* draw, int quad, int count = 1) {
        draw_ = draw;
        quad_ = quad;
        count_ = count;
    }

    const void* vertexData() override { return draw_->quads + quad_; }
    int vertexCount() override { return 4 * count_; }
    int vertexSize() override { return static_cast<int>(sizeof(eng::V3F_C4B_T2F)); }
    const uint16_t* indexData() override;
    int primitiveCount() override { return count_; }
    int numTextures() override { return draw_->texture ? 1 : 0; }
    eng::Texture2D* const* textureList() override { return &draw_->texture; }
    eng::Texture2D* getTexture(int index) override { return index == 0 ? draw_->texture : nullptr; }
    BlendModeFunc textureBlendMode() override { return draw_->blend; }
    eng::GLProgram* shader() override { return draw_->program; }
    int getFloatUniformNum() override { return draw_->floatUniformCount; }
    const char* getFloatUniformKey1() override { return Key(draw_->floatUniformNames[0]); }
    const char* getFloatUniformKey2() override { return Key(draw_->floatUniformNames[1]); }
    float getFloatUniformValue1() override { return draw_->floatUniformValues[0]; }
    float getFloatUniformValue2() override { return draw_->floatUniformValues[1]; }
    bool hasColorUniform() override { return draw_->colorUniformName != nullptr; }
    const char* getColorUniformKey() override { return Key(draw_->colorUniformName); }
    ColorUniform getColorUniformValue() override {
        return ColorUniform{draw_->colorUniform[0], draw_->colorUniform[1], draw_->colorUniform[2],
                            draw_->colorUniform[3]};
    }
    void describe(RenderObjectState* state) override;

private:
    static const char* Key(const char* name) { return name ? name : ""; }

    const eng::QuadDraw* draw_ = nullptr;
    int quad_ = 0;
    int count_ = 1;
};

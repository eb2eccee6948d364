#pragma once
// The render object of one quad of an engine QuadDraw (sprites, batch nodes).
// One instance is pointed at each quad in turn: the queue copies what it needs
// while it queues, and the texture slot it reads lives in the QuadDraw.
#include "eng/RenderSink.h"
#include "render/RenderObject.h"

class QuadRenderObject final : public RenderObject {
public:
    void select(const eng::QuadDraw* draw, int quad) {
        draw_ = draw;
        quad_ = quad;
    }

    const void* vertexData() override { return draw_->quads + quad_; }
    int vertexCount() override { return 4; }
    int vertexSize() override { return static_cast<int>(sizeof(eng::V3F_C4B_T2F)); }
    const uint16_t* indexData() override;
    int primitiveCount() override { return 1; }
    int numTextures() override { return draw_->texture ? 1 : 0; }
    eng::Texture2D* const* textureList() override { return &draw_->texture; }
    eng::Texture2D* getTexture(int index) override { return index == 0 ? draw_->texture : nullptr; }
    BlendModeFunc textureBlendMode() override { return draw_->blend; }
    eng::GLProgram* shader() override { return draw_->program; }
    void describe(RenderObjectState* state) override;

private:
    const eng::QuadDraw* draw_ = nullptr;
    int quad_ = 0;
};

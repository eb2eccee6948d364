/*
 * Hands the render queue the selected quads of a QuadDraw, with all the state it needs gathered in
 * one call.
 */
#include "render/QuadRenderObject.h"

namespace {

// Two triangles over the corners tl, bl, tr, br.
const uint16_t kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

}  // namespace

const uint16_t* QuadRenderObject::indexData() {
    return kQuadIndices;
}

// select must come first, as draw_ starts out null. Three quads give 12 vertices and a
// primitiveCount of 3, counting quads and not triangles.
void QuadRenderObject::describe(RenderObjectState* state) {
    state->vertexData = draw_->quads + quad_;
    state->vertexCount = 4 * count_;
    state->vertexSize = static_cast<int>(sizeof(eng::V3F_C4B_T2F));
    // Several quads take the queue's standard pattern.
    state->indexData = count_ == 1 ? kQuadIndices : nullptr;
    state->primitiveCount = count_;
    state->dynamicMode = dynamic_;
    state->smoothing = smoothing_;
    state->hasColorUniform = draw_->colorUniformName != nullptr;
    state->scissorRect = nullptr;
    state->numTextures = draw_->texture ? 1 : 0;
    // Points at the slot inside the QuadDraw, which must outlive the state.
    state->textureList = &draw_->texture;
    state->shader = draw_->program;
    state->blend = draw_->blend;
    state->address = address_;
    state->floatUniformCount = draw_->floatUniformCount;
    state->description = description_;
    state->primitiveMode = primitiveMode_;
}

/*
 * Draws a background sprite and a mask sprite together as one quad, with both textures bound for a
 * single shader. The two sprites are taken out of their parents and held here; their quads are
 * merged into four vertices, which update() refreshes when a sprite's change counter moves. Each
 * draw uploads those vertices, so a rebuild needs no further signal. Without the shader program
 * nothing is drawn.
 */
#include "sprite/CCSpritesBlender.h"

#include <GLES2/gl2.h>

#include "diag/Log.h"
#include "eng/GLProgram.h"
#include "eng/RenderSink.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "render/RenderBuffers.h"
#include "render/RenderContext.h"
#include "render/ShaderRegistry.h"

// 12 bytes of position, 4 of colour and two coordinate pairs of 8 make 32. The size is the
// buffer's stride and the layout must match kBlendVertex, so a changed Vertex needs both looked
// at.
static_assert(sizeof(CCSpritesBlender::Vertex) == 32, "the blender's vertex is 32 bytes");

namespace {

// Position (three floats), colour (four bytes), texture and mask coordinates (two floats each).
constexpr VertexDescription kBlendVertex{0x33140, 0x43210};

}  // namespace

CCSpritesBlender* CCSpritesBlender::create(eng::Sprite* background, eng::Sprite* mask) {
    if (!background || !mask) {
        CCLog(1, "assertion failed:(%s) %s", "bg && mask",
              "sprite_bg and sprite_mask must both be valid for CCSpriteBlender::create");
        return nullptr;
    }
    auto* blender = new CCSpritesBlender(background, mask);
    blender->autorelease();
    return blender;
}

CCSpritesBlender::CCSpritesBlender(eng::Sprite* background, eng::Sprite* mask)
    : background_(background), mask_(mask) {
    // Retained before removal, because the parent may hold the only reference.
    background_->retain();
    mask_->retain();
    // Detached without cleanup: their actions stay with them.
    if (background_->getParent()) background_->getParent()->removeChild(background_, false);
    if (mask_->getParent()) mask_->getParent()->removeChild(mask_, false);
    scheduleUpdate();
    BuildBackground();
    BuildMask();
    program_ = ShaderRegistry::programForKey("ShaderSpriteMaskBlender");
    if (program_) program_->retain();
}

CCSpritesBlender::~CCSpritesBlender() {
    unscheduleUpdate();
    if (buffer_) RenderContext::Instance()->deleteBuffer(buffer_.get());
    if (program_) program_->release();
    background_->release();
    mask_->release();
}

void CCSpritesBlender::BuildBackground() {
    const eng::V3F_C4B_T2F_Quad& quad = background_->getQuad();
    // The order suits the triangle strip in draw(): bl, br, tl and then br, tl, tr cover the
    // rectangle. BuildMask() must keep the same order or the mask would be twisted.
    const eng::V3F_C4B_T2F* corners[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    for (int i = 0; i < 4; ++i) {
        const eng::V3F_C4B_T2F& c = *corners[i];
        vertices_[i].x = c.x, vertices_[i].y = c.y, vertices_[i].z = c.z;
        vertices_[i].r = c.r, vertices_[i].g = c.g, vertices_[i].b = c.b, vertices_[i].a = c.a;
        vertices_[i].u = c.u, vertices_[i].v = c.v;
    }
    backgroundChanges_ = background_->getQuadChanges();
    const eng::Size size = background_->getContentSize();
    setContentSize(size.width, size.height);
    setAnchorPoint(background_->getAnchorPoint().x, background_->getAnchorPoint().y);
}

void CCSpritesBlender::BuildMask() {
    const eng::V3F_C4B_T2F_Quad& quad = mask_->getQuad();
    const eng::V3F_C4B_T2F* corners[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    for (int i = 0; i < 4; ++i) {
        // The mask gives only its texture coordinates. Its position, size and colour are not used,
        // so its picture is stretched over the background's quad.
        vertices_[i].mu = corners[i]->u;
        vertices_[i].mv = corners[i]->v;
    }
    maskChanges_ = mask_->getQuadChanges();
}

void CCSpritesBlender::update(float) {
    // Each half is rebuilt on its own, since the two builders write different fields of the same
    // vertices.
    if (background_->getQuadChanges() != backgroundChanges_) BuildBackground();
    if (mask_->getQuadChanges() != maskChanges_) BuildMask();
}

void CCSpritesBlender::onEnter() {
    eng::Node::onEnter();
    // The sprites were detached in the constructor and are not children, so entering and leaving
    // the scene has to be passed on by hand.
    background_->onEnter();
    mask_->onEnter();
}

void CCSpritesBlender::onExit() {
    background_->onExit();
    mask_->onExit();
    eng::Node::onExit();
}

void CCSpritesBlender::draw(const eng::Mat4& transform) {
    if (!background_) {
        CCLog(1, "assertion failed:(%s) %s", "m_sprite_bg", "CCSpritesBlender can't draw with m_sprite_bg equals NULL!");
        return;
    }
    if (!mask_) {
        CCLog(1, "assertion failed:(%s) %s", "m_sprite_mask",
              "CCSpritesBlender can't draw with m_sprite_mask equals NULL!");
        return;
    }
    if (!program_ || !program_->getProgram()) return;
    // Queued sprites below it reach the target first, so z-order holds.
    eng::FlushPendingDraws();
    RenderContext* context = RenderContext::Instance();
    // A buffer made under another context generation is replaced, not reused; the upload below
    // fills the new one in the same draw.
    if (!buffer_ || bufferGeneration_ != context->generation()) {
        buffer_ = context->createVertexBuffer(4, sizeof(Vertex));
        bufferGeneration_ = context->generation();
    }
    // What this context knew of the GL state holds only within one flush.
    context->ResetContext();
    context->uploadVertexData(buffer_.get(), vertices_, 4);
    context->setShader(program_);
    context->setMatrixUniform(eng::GLProgram::kUniformMVPMatrix, transform.m);
    context->setBlendMode(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    context->setTextureAt(0, background_->getTexture());
    context->setTextureAt(1, mask_->getTexture());
    context->setVertexBuffer(buffer_.get(), kBlendVertex);
    context->drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The second texture unit, the vertex buffer and the shader are put back so that later draws
    // do not inherit them.
    context->setTextureAt(1, nullptr);
    context->setDefaultVertexBuffer();
    context->setShader(nullptr);
}

/*
 * Draws into an offscreen texture and shows the result as a sprite in the scene. begin redirects
 * GL to the framebuffer and swaps in matrices of the texture's size, and end puts back what begin
 * saved, so the two must be paired around the drawing. readPixels can copy the picture out inside
 * or outside such a pair.
 */
#include "eng/RenderTexture.h"
#include "eng/ErrorLog.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

#include "eng/GLStateCache.h"
#include "eng/GLView.h"
#include "eng/MatrixStack.h"
#include "eng/RenderSink.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"

namespace eng {

RenderTexture* RenderTexture::create(int width, int height) {
    RenderTexture* target = new RenderTexture();
    if (!target->init(width, height)) {
        // Releasing the half-made object runs the destructor, which frees whatever init had got
        // hold of.
        target->release();
        return nullptr;
    }
    target->autorelease();
    return target;
}

RenderTexture::~RenderTexture() {
    // A framebuffer name belongs to the GL context that made it; after the context is replaced,
    // the same number may name another framebuffer, so it is left alone.
    if (framebuffer_ && contextSerial_ == GLView::contextSerial()) glDeleteFramebuffers(1, &framebuffer_);
    if (sprite_) sprite_->release();
    if (texture_) texture_->release();
}

bool RenderTexture::init(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    texture_ = Texture2D::createEmpty(width, height, "RenderTexture");
    if (!texture_) return false;
    texture_->retain();
    width_ = width;
    height_ = height;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer_);
    contextSerial_ = GLView::contextSerial();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->getName(), 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        LogErrorf("eng::RenderTexture: framebuffer of %dx%d incomplete", width, height);
        return false;
    }
    sprite_ = Sprite::createWithTexture(texture_);
    sprite_->retain();
    // GL fills the texture from the bottom row up while a sprite puts v = 0 at its top, so
    // unflipped the picture would stand on its head.
    sprite_->setFlipY(true);
    sprite_->setAnchorPoint(0, 0);
    setContentSize(static_cast<float>(width), static_cast<float>(height));
    return true;
}

void RenderTexture::begin() {
    // A nested begin is ignored, not counted: the first end closes the pass.
    if (begun_) return;
    // Draws queued so far belong to the old framebuffer, so they go out before the binding
    // changes.
    FlushPendingDraws();
    begun_ = true;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer_);
    glGetIntegerv(GL_VIEWPORT, previousViewport_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    const Size size{static_cast<float>(width_), static_cast<float>(height_)};
    MatrixStack::push(MatrixMode::Projection);
    MatrixStack::load(MatrixMode::Projection, MatrixStack::centredOrtho(size));
    MatrixStack::push(MatrixMode::ModelView);
    MatrixStack::load(MatrixMode::ModelView, MatrixStack::bottomLeftView(size));
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void RenderTexture::end() {
    if (!begun_) return;
    // Must run while the framebuffer and matrices are still in place, or the queued draws would
    // land in the previous target.
    FlushPendingDraws();
    begun_ = false;
    MatrixStack::pop(MatrixMode::ModelView);
    MatrixStack::pop(MatrixMode::Projection);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer_));
    glViewport(previousViewport_[0], previousViewport_[1], previousViewport_[2], previousViewport_[3]);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // Opens and closes a pass of its own if none is open; an open one is left open.
    const bool inside = begun_;
    if (!inside) begin();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!inside) end();
}

bool RenderTexture::readPixels(std::vector<uint8_t>* rgba) {
    if (!rgba || !framebuffer_) return false;
    FlushPendingDraws();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    const bool read = ReadBoundFramebuffer(width_, height_, rgba);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return read;
}

void RenderTexture::visit(const Mat4& parentTransform) {
    if (!isVisible()) return;
    // The texture first, then the children over it.
    if (sprite_) sprite_->visit(parentTransform * nodeToParentTransform());
    Node::visit(parentTransform);
}

}  // namespace eng

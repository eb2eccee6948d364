// Sprites: the node-space quad, kept current as the sprite changes, and its
// clip-space copy queued at every draw.
#include "eng/Sprite.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "eng/GLProgram.h"
#include "eng/ShaderCache.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {
namespace {

const char* ShadeKey(SpriteShade shade) {
    switch (shade) {
        case SpriteShade::Grey: return kShaderPositionGray;
        case SpriteShade::Red: return kShaderPositionRed;
        default: return kShaderPositionTextureColorNMVP;
    }
}

// Column-major product with w taken as 1 and the resulting w dropped, so it suits affine matrices.
// in and out must be different vertices, since out->x is written before in.x is read for y and z.
void TransformVertex(const Mat4& m, const V3F_C4B_T2F& in, V3F_C4B_T2F* out) {
    const float* e = m.m;
    *out = in;
    out->x = e[0] * in.x + e[4] * in.y + e[8] * in.z + e[12];
    out->y = e[1] * in.x + e[5] * in.y + e[9] * in.z + e[13];
    out->z = e[2] * in.x + e[6] * in.y + e[10] * in.z + e[14];
}

}  // namespace

Sprite* Sprite::create(const std::string& path) {
    Texture2D* texture = TextureCache::shared().addImage(path);
    return texture ? createWithTexture(texture) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    const Size size = texture->getContentSize();
    return createWithTexture(texture, Rect{0, 0, size.width, size.height});
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    if (!texture) return nullptr;
    Sprite* sprite = new Sprite();
    sprite->initWithTexture(texture, rect);
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) return nullptr;
    Sprite* sprite = createWithTexture(frame->getTexture(), frame->getRect());
    // createWithTexture has set a plain rectangle; this adds the frame's offset, mirroring and
    // untrimmed size.
    sprite->setDisplayFrame(frame);
    return sprite;
}

Sprite::~Sprite() {
    if (texture_) texture_->release();
    if (program_) program_->release();
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    setAnchorPoint(0.5f, 0.5f);
    // Retain before release, so passing the texture already held cannot free it in between.
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
    setTextureRect(rect);
    return texture != nullptr;
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == texture_) return;
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
    if (texture_) {
        const Size size = texture_->getContentSize();
        // The old rectangle is kept while it fits, so a sheet of the same size can be swapped in.
        // A rectangle of 64x64 on a new 32x32 texture does not fit and becomes the whole texture,
        // with the frame's offset and mirroring cleared. A null texture leaves rectangle and size
        // alone.
        if (rect_.x + rect_.width > size.width || rect_.y + rect_.height > size.height ||
            rect_.width <= 0 || rect_.height <= 0) {
            rect_ = Rect{0, 0, size.width, size.height};
            frameOffset_ = Vec2{};
            quadOrigin_ = Vec2{};
            frameMirrored_ = false;
            setContentSize(size.width, size.height);
        }
    }
    updateQuad();
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    frameOffset_ = Vec2{};
    quadOrigin_ = Vec2{};
    frameMirrored_ = false;
    setContentSize(std::fabs(rect.width), std::fabs(rect.height));
    updateQuad();
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) return;
    Texture2D* texture = frame->getTexture();
    if (texture != texture_) {
        texture->retain();
        if (texture_) texture_->release();
        texture_ = texture;
    }
    rect_ = frame->getRect();
    frameOffset_ = frame->getOffset();
    frameMirrored_ = frame->isMirrored();
    // For example, a 60x40 rectangle trimmed from 100x80 with offset (5, -10) starts at ((100 -
    // 60) / 2 + 5, (80 - 40) / 2 - 10) = (25, 10).
    const Size untrimmed = frame->getOriginalSize();
    setContentSize(untrimmed.width, untrimmed.height);
    // Centred in the untrimmed box, then moved by the offset.
    quadOrigin_ = Vec2{(untrimmed.width - std::fabs(rect_.width)) / 2 + frameOffset_.x,
                       (untrimmed.height - std::fabs(rect_.height)) / 2 + frameOffset_.y};
    updateQuad();
}

// Takes over the texture, rectangle, frame placement, flips and size. Shade, program and blend
// stay this sprite's own, as do colour and opacity, which updateQuad writes into the new quad.
void Sprite::copyPictureFrom(const Sprite& other) {
    if (&other == this) return;
    if (other.texture_) other.texture_->retain();
    if (texture_) texture_->release();
    texture_ = other.texture_;
    rect_ = other.rect_;
    frameOffset_ = other.frameOffset_;
    quadOrigin_ = other.quadOrigin_;
    frameMirrored_ = other.frameMirrored_;
    flipX_ = other.flipX_;
    flipY_ = other.flipY_;
    const Size size = other.getContentSize();
    setContentSize(size.width, size.height);
    updateQuad();
}

// The content size is not reset, and draw returns early until a texture is set again.
void Sprite::clearPicture() {
    if (texture_) texture_->release();
    texture_ = nullptr;
    rect_ = Rect{};
    frameOffset_ = Vec2{};
    quadOrigin_ = Vec2{};
    frameMirrored_ = false;
    updateQuad();
}

void Sprite::setFlipX(bool flip) {
    if (flip == flipX_) return;
    flipX_ = flip;
    updateQuad();
}

void Sprite::setFlipY(bool flip) {
    if (flip == flipY_) return;
    flipY_ = flip;
    updateQuad();
}

void Sprite::setColor(Color3B color) {
    color_ = color;
    updateQuad();
}

void Sprite::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    updateQuad();
}

void Sprite::setShade(SpriteShade shade) {
    if (shade == shade_) return;
    shade_ = shade;
    // Dropping the program looked up for the old shade makes getShaderProgram look up the new one.
    // A program set by setShaderProgram outranks the shade and stays.
    if (!ownProgram_ && program_) {
        program_->release();
        program_ = nullptr;
    }
}

// Null gives up the custom program, so the shade picks one again at the next draw.
void Sprite::setShaderProgram(GLProgram* program) {
    if (program) program->retain();
    if (program_) program_->release();
    program_ = program;
    ownProgram_ = program != nullptr;
}

GLProgram* Sprite::getShaderProgram() {
    // A shade of the subtree being drawn stands in for the normal program only.
    const SpriteShade inherited = Node::inheritedShade();
    // Not stored in program_, because the same sprite may next be drawn outside the shaded
    // subtree.
    if (!ownProgram_ && shade_ == SpriteShade::Normal && inherited != SpriteShade::Normal)
        return ShaderCache::shared().programForKey(ShadeKey(inherited));
    if (!program_) {
        // Looked up once: the cache keeps its programs for the life of the process.
        program_ = ShaderCache::shared().programForKey(ShadeKey(shade_));
        if (program_) program_->retain();
    }
    return program_;
}

void Sprite::updateQuad() {
    ++quadChanges_;
    const float w = std::fabs(rect_.width), h = std::fabs(rect_.height);
    const float x0 = quadOrigin_.x, y0 = quadOrigin_.y;
    const float x1 = x0 + w, y1 = y0 + h;
    quad_.bl.x = x0, quad_.bl.y = y0;
    quad_.br.x = x1, quad_.br.y = y0;
    quad_.tl.x = x0, quad_.tl.y = y1;
    quad_.tr.x = x1, quad_.tr.y = y1;
    float left = 0, right = 1, top = 0, bottom = 1;
    // For example, a rectangle at (64, 32) of 64x64 in a 256x128 texture gives left 0.25, right
    // 0.5, top 0.25 and bottom 0.75. Without a texture the full 0 to 1 range stands.
    if (texture_) {
        const float tw = static_cast<float>(texture_->getPixelsWide());
        const float th = static_cast<float>(texture_->getPixelsHigh());
        left = rect_.x / tw;
        right = (rect_.x + rect_.width) / tw;
        top = rect_.y / th;
        bottom = (rect_.y + rect_.height) / th;
    }
    // A mirrored frame that is also flipped in x cancels out, so the swap happens when exactly one
    // of the two is set.
    if (flipX_ != frameMirrored_) std::swap(left, right);
    if (flipY_) std::swap(top, bottom);
    // Texture v runs down from the picture's top while node y runs up, so the top corners take the
    // smaller v unless flipped.
    quad_.tl.u = left, quad_.tl.v = top;
    quad_.bl.u = left, quad_.bl.v = bottom;
    quad_.tr.u = right, quad_.tr.v = top;
    quad_.br.u = right, quad_.br.v = bottom;
    for (V3F_C4B_T2F* vertex : {&quad_.tl, &quad_.bl, &quad_.tr, &quad_.br}) {
        vertex->r = color_.r;
        vertex->g = color_.g;
        vertex->b = color_.b;
        vertex->a = opacity_;
    }
}

void Sprite::transformQuad(const Mat4& transform, V3F_C4B_T2F_Quad* out) const {
    TransformQuad(transform, quad_, out);
}

void Sprite::TransformQuad(const Mat4& transform, const V3F_C4B_T2F_Quad& in, V3F_C4B_T2F_Quad* out) {
    TransformVertex(transform, in.tl, &out->tl);
    TransformVertex(transform, in.bl, &out->bl);
    TransformVertex(transform, in.tr, &out->tr);
    TransformVertex(transform, in.br, &out->br);
}

bool Sprite::hitTestLocal(float x, float y) const {
    const float w = rect_.width, h = rect_.height;
    // Written as a negated test so that NaN coordinates miss too.
    if (!(x >= 0 && y >= 0 && x <= w && y <= h)) return false;
    // Without a hit mask, or when picking by box, the rectangle alone decides.
    if (pickByBox_ || !texture_ || !texture_->hasHitMask()) return true;
    // Node space runs up from the bottom-left; the rectangle down from the texture's top-left.
    const float u = flipX_ ? w - x : x;
    const float v = flipY_ ? y : h - y;
    // Edge points count as inside, so the far edge is pulled back half a texel: with rect_.x 10,
    // width 20 and no flip, x = 20 gives min(30, 29.5), hence column 29, the last one inside.
    const int tx = static_cast<int>(std::min(rect_.x + u, rect_.x + w - 0.5f));
    const int ty = static_cast<int>(std::min(rect_.y + v, rect_.y + h - 0.5f));
    return texture_->hitTest(tx, ty);
}

void Sprite::draw(const Mat4& transform) {
    RenderSink* sink = RenderSink::current();
    if (!sink || !texture_) return;
    GLProgram* program = getShaderProgram();
    if (!program) return;
    transformQuad(transform, &clipQuad_);
    // The sink gets pointers to members, not locals, so the quad and the record outlive this call.
    queued_.quads = &clipQuad_;
    queued_.quadCount = 1;
    queued_.texture = texture_;
    queued_.program = program;
    queued_.blend = blend_;
    sink->queueQuads(&queued_);
}

}  // namespace eng

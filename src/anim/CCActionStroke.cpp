/*
 * Draws offset copies of the target's quads in one colour through a batch node attached to it.
 * Each step picks the sprite or label path, and rebuilds the node only if it is missing, a setting
 * marked it dirty, or the target's quad revision changed. The shadow reuses all of this and
 * replaces just the virtual hooks for offsets, base alpha, capacity and copying. The count that
 * offsets() returns must fit both kMaxCopies and spriteCapacity().
 */
#include "anim/CCActionStroke.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "anim/EffectNodes.h"
#include "anim/IEffectLabelTarget.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "eng/Texture2D.h"
#include "render/ShaderRegistry.h"

namespace {

// Label copies sit right under the glyphs, whatever else the label holds.
constexpr int kLabelEffectZ = -1;

// Texture alpha times the vertex colour: a silhouette in the effect colour.
constexpr const char* kSpriteCopyShader = "ShaderPositionTextureA8Color";
// The alpha of a channel-packed glyph texture, in the node colour.
constexpr const char* kGlyphCopyShader = "ShaderChannelRenderAlpha";

}  // namespace

CCActionStroke* CCActionStroke::create(eng::Node* reference) {
    auto* action = new CCActionStroke(reference);
    action->autorelease();
    return action;
}

CCActionStroke::CCActionStroke(eng::Node* reference) : reference_(reference) {
    if (reference_) reference_->retain();
}

CCActionStroke::~CCActionStroke() {
    DropEffectNode(&effect_);
    if (reference_) reference_->release();
}

bool CCActionStroke::setStrokeWidth(float w) {
    // Measured against the width in use, so small steps add up: from 1.0, a call with 1.4 is
    // ignored and one with 1.6 is taken. The negated test refuses NaN too.
    if (!(std::fabs(w - width_) > 0.5f)) return false;
    width_ = w;
    dirty_ = true;
    return true;
}

void CCActionStroke::setStrokeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t) {
    // The alpha is compared as well because the initial colour has alpha 255: the first call
    // counts as a change even with the same red, as 255 is not baseAlpha().
    if (r == colour_.r && g == colour_.g && b == colour_.b && colour_.a == baseAlpha()) return;
    colour_ = eng::Color4B{r, g, b, baseAlpha()};
    dirty_ = true;
}

void CCActionStroke::setStrokeSettings(float width, eng::Color3B colour) {
    width_ = width;
    colour_ = eng::Color4B{colour.r, colour.g, colour.b, baseAlpha()};
    dirty_ = true;
}

void CCActionStroke::setStrokeZOrder(int z) {
    z_ = z;
    if (effect_ && effect_->getParent() && !onLabel_) effect_->setZOrder(z);
}

void CCActionStroke::setOpacity(uint8_t opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    dirty_ = true;
}

int CCActionStroke::offsets(float w, eng::Vec2 out[kMaxCopies]) const {
    const eng::Vec2 around[] = {{-w, w}, {0, w}, {w, w}, {w, 0}, {w, -w}, {0, -w}, {-w, -w}, {-w, 0}};
    std::copy(std::begin(around), std::end(around), out);
    return 8;
}

void CCActionStroke::step(float) {
    eng::Node* target = getTarget();
    if (auto* sprite = dynamic_cast<eng::Sprite*>(target)) {
        stepSprite(sprite);
    } else if (auto* label = dynamic_cast<IEffectLabelTarget*>(target)) {
        stepLabel(label);
    }
}

void CCActionStroke::prepareEffectNode(eng::Texture2D* texture, int capacity) {
    if (!effect_) {
        effect_ = eng::SpriteBatchNode::createWithTexture(texture, capacity);
        effect_->retain();
    } else if (effect_->getTexture() != texture) {
        effect_->setTexture(texture);
    }
    effect_->reserveCapacity(capacity);
}

void CCActionStroke::stepSprite(eng::Sprite* sprite) {
    // The copies fade with the sprite.
    if (sprite->getOpacity() != opacity_) setOpacity(sprite->getOpacity());
    eng::Texture2D* texture = sprite->getTexture();
    if (!texture) return;
    const unsigned revision = sprite->getQuadChanges();
    if (effect_ && !dirty_ && revision == copiedRevision_) return;
    prepareEffectNode(texture, spriteCapacity());
    effect_->setShaderProgram(ShaderRegistry::programForKey(kSpriteCopyShader));
    effect_->setBlendFunc(eng::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});

    const float share = opacity_ / 255.0f;
    // The sprite's opacity counts twice, so the copies fade faster than the sprite: at opacity 128
    // the share is about 0.502, and 0.502 * 0.502 * 178 gives 44, where a single factor would give
    // 89.
    const auto alpha = static_cast<uint8_t>(share * share * baseAlpha());
    eng::Vec2 shifts[kMaxCopies];
    const int copies = offsets(width_, shifts);
    for (int i = 0; i < copies; ++i) {
        eng::V3F_C4B_T2F_Quad quad = ShiftedQuad(sprite->getQuad(), shifts[i]);
        TintQuad(&quad, eng::Color4B{colour_.r, colour_.g, colour_.b, alpha});
        effect_->updateQuad(quad, i);
    }
    effect_->setQuadCount(copies);
    AttachEffectNode(effect_, sprite, sprite->getContentSize(), z_);
    dirty_ = false;
    copiedRevision_ = revision;
    ++rebuilds_;
}

void CCActionStroke::stepLabel(IEffectLabelTarget* label) {
    eng::Texture2D* texture = label->GetGlyphTexture();
    eng::Node* glyphNode = label->GetGlyphNode();
    if (!texture || !glyphNode) return;
    const unsigned revision = label->GetQuadRevision();
    if (effect_ && !dirty_ && revision == copiedRevision_) return;
    const int glyphs = std::max(label->GetGlyphQuadCount(), 0);
    const eng::V3F_C4B_T2F_Quad* quads = label->GetGlyphQuads();
    eng::Vec2 shifts[kMaxCopies];
    const int perGlyph = offsets(width_, shifts);
    // Sized to the glyphs of now: the text may have grown or shrunk since the last build.
    prepareEffectNode(texture, std::max(perGlyph * glyphs, 1));
    effect_->setShaderProgram(ShaderRegistry::programForKey(kGlyphCopyShader));
    effect_->setBlendFunc(eng::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    effect_->setColor(eng::Color3B{colour_.r, colour_.g, colour_.b});
    int written = 0;
    for (int i = 0; quads && i < glyphs; ++i) {
        // Copies of one glyph are stored side by side: with 8 a glyph, copy 3 of glyph 2 goes to
        // index 19.
        for (int j = 0; j < perGlyph; ++j) effect_->updateQuad(ShiftedQuad(quads[i], shifts[j]), i * perGlyph + j);
        written += perGlyph;
    }
    // Set even when it is 0, so that an emptied text stops drawing its old copies.
    effect_->setQuadCount(written);
    effect_->setIgnoreAnchorPointForPosition(label->IsIgnoreAnchorPointForPosition());
    // From here on setStrokeZOrder() only stores its value, and the node keeps kLabelEffectZ.
    onLabel_ = true;
    AttachEffectNode(effect_, glyphNode, glyphNode->getContentSize(), kLabelEffectZ);
    dirty_ = false;
    copiedRevision_ = revision;
    ++rebuilds_;
}

void CCActionStroke::stop() {
    // A null effect_ is enough to force a build in the next run, so dirty_ need not be set.
    DropEffectNode(&effect_);
    CCEffectAction::stop();
}

void CCActionStroke::copyStrokeSettingsTo(CCActionStroke* copy) const {
    // opacity_ is left out: on a sprite, the copy's first step takes it over from the sprite.
    copySettingsTo(copy);
    copy->colour_ = colour_;
    copy->width_ = width_;
    copy->z_ = z_;
}

eng::NodeAction* CCActionStroke::copyWithZone() {
    // Virtual, so a shadow is copied as a shadow, not as an outline.
    CCActionStroke* copy = makeCopy();
    copyStrokeSettingsTo(copy);
    return copy;
}

CCActionShadow* CCActionShadow::create(eng::Node* reference) {
    auto* action = new CCActionShadow(reference);
    action->autorelease();
    return action;
}

int CCActionShadow::offsets(float w, eng::Vec2 out[kMaxCopies]) const {
    const eng::Vec2 downRight[] = {{0, -w}, {w, 0}, {w, -w}};
    std::copy(std::begin(downRight), std::end(downRight), out);
    return 3;
}

/*
 * Each step compares the sprite's quad revision with the last one copied, and rebuilds a one-quad
 * batch node only when that or the colour changed. The colour setter just marks the copy dirty, so
 * a new colour shows at the next step. stop() drops the node, and a later run makes a new one.
 */
#include "anim/CCActionHighlight.h"

#include <GLES2/gl2.h>

#include "anim/EffectNodes.h"
#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"

CCActionHighlight* CCActionHighlight::create(eng::Node* reference) {
    auto* action = new CCActionHighlight(reference);
    action->autorelease();
    return action;
}

CCActionHighlight::CCActionHighlight(eng::Node* reference) : reference_(reference) {
    if (reference_) reference_->retain();
}

CCActionHighlight::~CCActionHighlight() {
    DropEffectNode(&effect_);
    if (reference_) reference_->release();
}

void CCActionHighlight::setHighlightColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (r == colour_.r && g == colour_.g && b == colour_.b && a == colour_.a) return;
    colour_ = eng::Color4B{r, g, b, a};
    dirty_ = true;
}

void CCActionHighlight::setHighlightZOrder(int z) {
    z_ = z;
    // A node not attached yet gets z_ from AttachEffectNode() when the next build adds it.
    if (effect_ && effect_->getParent()) effect_->setZOrder(z);
}

void CCActionHighlight::step(float) {
    auto* sprite = dynamic_cast<eng::Sprite*>(getTarget());
    if (!sprite || !sprite->getTexture()) return;
    if (!effect_) {
        effect_ = eng::SpriteBatchNode::createWithTexture(sprite->getTexture(), 1);
        effect_->retain();
    }
    const unsigned revision = sprite->getQuadChanges();
    if (!dirty_ && revision == copiedRevision_) return;
    if (effect_->getTexture() != sprite->getTexture()) effect_->setTexture(sprite->getTexture());
    effect_->setBlendFunc(eng::BlendFunc{GL_SRC_ALPHA, GL_ONE});
    // A local copy is tinted, so the sprite's own quad keeps its colours.
    eng::V3F_C4B_T2F_Quad quad = sprite->getQuad();
    TintQuad(&quad, colour_);
    effect_->updateQuad(quad, 0);
    effect_->setQuadCount(1);
    AttachEffectNode(effect_, sprite, sprite->getContentSize(), z_);
    dirty_ = false;
    copiedRevision_ = revision;
    ++rebuilds_;
}

void CCActionHighlight::stop() {
    DropEffectNode(&effect_);
    // A new build when it is run again.
    dirty_ = true;
    CCEffectAction::stop();
}

eng::NodeAction* CCActionHighlight::copyWithZone() {
    CCActionHighlight* copy = create(reference_);
    copySettingsTo(copy);
    // dirty_ is already true in a new action, so the copy builds on its first step with a textured
    // sprite.
    copy->colour_ = colour_;
    copy->z_ = z_;
    return copy;
}

/*
 * Starting swaps what the sprite draws with, either its own program or its shade, and stopping
 * puts the same one back; ownProgram_ being set tells stop() which of the two was swapped.
 */
#include "anim/CCActionBlackWhite.h"

#include "eng/GLProgram.h"
#include "eng/ShaderCache.h"

CCActionBlackWhite* CCActionBlackWhite::create() {
    auto* action = new CCActionBlackWhite();
    action->autorelease();
    return action;
}

CCActionBlackWhite::~CCActionBlackWhite() {
    // Still set only when the action goes away without a stop(), which otherwise releases it and
    // clears the pointer.
    if (ownProgram_) ownProgram_->release();
}

void CCActionBlackWhite::startWithTarget(eng::Node* target) {
    eng::NodeAction::startWithTarget(target);
    sprite_ = dynamic_cast<eng::Sprite*>(target);
    if (!sprite_) return;
    shade_ = sprite_->getShade();
    if (sprite_->hasOwnShaderProgram()) {
        // A program of the sprite's own wins over shades: put the grey one in its place.
        ownProgram_ = sprite_->getShaderProgram();
        ownProgram_->retain();
        sprite_->setShaderProgram(eng::ShaderCache::shared().programForKey(eng::kShaderPositionGray));
    } else {
        sprite_->setShade(eng::SpriteShade::Grey);
    }
}

void CCActionBlackWhite::stop() {
    if (sprite_) {
        if (ownProgram_) {
            sprite_->setShaderProgram(ownProgram_);
            ownProgram_->release();
            ownProgram_ = nullptr;
        } else {
            sprite_->setShade(shade_);
        }
        // Cleared so that a second stop() does not write the old look over a newer one.
        sprite_ = nullptr;
    }
    eng::NodeAction::stop();
}

eng::NodeAction* CCActionBlackWhite::copyWithZone() {
    CCActionBlackWhite* copy = create();
    copySettingsTo(copy);
    return copy;
}

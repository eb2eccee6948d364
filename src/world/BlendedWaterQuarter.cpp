/*
 * Draws one quarter of water by feeding a water sprite and a sprite on the mask atlas into one
 * blender, the node that GetNode hands to the scene. Mask and opacity changes go to the source
 * sprites, followed by a blender update so they show at once. The factory at the end builds
 * quarters from a spec, and installing it makes the manager use it.
 */
#include "world/BlendedWaterQuarter.h"

#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "resource/service/PackTexture.h"
#include "sprite/CCResSpriteAnimate.h"
#include "sprite/CCSpriteUI.h"
#include "sprite/CCSpritesBlender.h"

BlendedWaterQuarter::BlendedWaterQuarter(eng::Sprite* water, eng::Texture2D* mask, CCResSpriteAnimate* animation)
    : water_(water), mask_(eng::Sprite::createWithTexture(mask)), animation_(animation) {
    water_->retain();
    mask_->retain();
    if (animation_) {
        animation_->retain();
        water_->runAction(animation_);
    }
    blender_ = CCSpritesBlender::create(water_, mask_);
    blender_->retain();
}

// Gives back the references the constructor took. The blender leaves its parent first, since the
// parent's own reference would keep it in the scene.
BlendedWaterQuarter::~BlendedWaterQuarter() {
    water_->stopAllActions();
    blender_->removeFromParent();
    blender_->release();
    if (animation_) animation_->release();
    mask_->release();
    water_->release();
}

eng::Node* BlendedWaterQuarter::GetNode() {
    return blender_;
}

void BlendedWaterQuarter::SetMaskUV(const WaterMaskUV& uv) {
    // The atlas's texture coordinates as its pixel rectangle, rows from the top.
    eng::Texture2D* atlas = mask_->getTexture();
    const float w = static_cast<float>(atlas->getPixelsWide()), h = static_cast<float>(atlas->getPixelsHigh());
    // With a 256-pixel-wide atlas, u0 = 0.25 and u1 = 0.5 give x = 64 and width = 64.
    mask_->setTextureRect(eng::Rect{uv.u0 * w, uv.v0 * h, (uv.u1 - uv.u0) * w, (uv.v1 - uv.v0) * h});
    blender_->update(0);  // the quarter draws with its new key in this frame already
}

void BlendedWaterQuarter::SetOpacity(uint8_t opacity) {
    water_->setOpacity(opacity);
    blender_->update(0);
}

void BlendedWaterQuarter::SetSpeedRatio(float ratio) {
    if (animation_) animation_->setSpeedUpRatio(ratio);
}

std::unique_ptr<IWaterQuarter> MakeBlendedWaterQuarter(const WaterQuarterSpec& spec) {
    eng::Texture2D* mask = spec.maskPicture.empty() ? nullptr : PackTexture(spec.maskPicture);
    CCResSpriteAnimate* animation = CCResSpriteAnimate::create(spec.animationFile.c_str(), "*");
    // The blender needs both pictures, so a missing animation also falls back to the plain
    // quarter.
    if (!mask || !animation) return MakeAnimatedWaterQuarter(spec);
    animation->setSpeedUpRatio(spec.speedRatio);
    CCSpriteUI* water = CCSpriteUI::create();
    water->setContentSize(static_cast<float>(spec.width), static_cast<float>(spec.height));
    water->setOpacity(spec.opacity);
    return std::make_unique<BlendedWaterQuarter>(water, mask, animation);
}

void InstallBlendedWaterQuarters(CCWaterEffectManager* manager) {
    manager->SetQuarterFactory(MakeBlendedWaterQuarter);
}

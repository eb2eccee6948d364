#pragma once
// A water quarter drawn through its corner of the mask atlas: the water picture
// keeps its colour, its alpha follows the atlas cell of the quarter's key, so
// shores fade where the cell has no water neighbour.
#include <memory>

#include "world/CCWaterEffect.h"

namespace eng {
class Sprite;
class Texture2D;
}  // namespace eng
class CCResSpriteAnimate;
class CCSpritesBlender;

class BlendedWaterQuarter : public IWaterQuarter {
public:
    // water is the picture sized to the quarter; mask is the atlas. Both non-null.
    BlendedWaterQuarter(eng::Sprite* water, eng::Texture2D* mask, CCResSpriteAnimate* animation = nullptr);
    ~BlendedWaterQuarter() override;

    eng::Node* GetNode() override;
    void SetMaskUV(const WaterMaskUV& uv) override;
    void SetOpacity(uint8_t opacity) override;
    void SetSpeedRatio(float ratio) override;

private:
    eng::Sprite* water_;
    eng::Sprite* mask_;
    CCSpritesBlender* blender_;
    CCResSpriteAnimate* animation_;
};

// The quarter the map's water uses: the effect's animation played through the
// blender; the plain animated quarter when the mask atlas cannot be read.
std::unique_ptr<IWaterQuarter> MakeBlendedWaterQuarter(const WaterQuarterSpec& spec);

// Makes every later water quarter a blended one.
void InstallBlendedWaterQuarters(CCWaterEffectManager* manager);

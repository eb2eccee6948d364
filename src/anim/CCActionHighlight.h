/*
 * Holds the settings of the highlight and the state that decides when its batch node is rebuilt.
 */
#pragma once
// An additive copy of a sprite over it, in the highlight colour. It never ends
// by itself.
#include <cstdint>

#include "anim/CCEffectAction.h"
#include "eng/Geometry.h"

namespace eng {
class Node;
class SpriteBatchNode;
}  // namespace eng

class CCActionHighlight : public CCEffectAction {
public:
    static CCActionHighlight* create(eng::Node* reference);  // autoreleased
    ~CCActionHighlight() override;
    const char* getActionType() const override { return "CCActionHighlight"; }

    void setHighlightColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    eng::Color4B getHighlightColor() const { return colour_; }
    void setHighlightZOrder(int z);
    int getHighlightZOrder() const { return z_; }

    bool isDone() const override { return false; }
    void step(float dt) override;
    void stop() override;
    eng::NodeAction* copyWithZone() override;

    // Null before the first step that finds a textured sprite, and again after stop().
    eng::SpriteBatchNode* GetEffectNode() const { return effect_; }
    int GetRebuildCount() const { return rebuilds_; }

private:
    explicit CCActionHighlight(eng::Node* reference);

    eng::Node* reference_;                    // retained
    eng::SpriteBatchNode* effect_ = nullptr;  // retained
    // With additive blending the alpha scales how much light is added: 250 gives 250/255 of the
    // source colour.
    eng::Color4B colour_{255, 255, 255, 250};
    int z_ = 100;
    bool dirty_ = true;
    // The sprite's quad revision at the last build; it is not relied on while dirty_ is set.
    unsigned copiedRevision_ = 0;
    int rebuilds_ = 0;
};

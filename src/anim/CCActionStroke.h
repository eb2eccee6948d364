#pragma once
// An outline of eight offset silhouettes of the target (a sprite, or a label
// through its glyph quads), drawn by a batch node under the target; and the
// drop shadow, the same with three. Neither ends by itself.
#include <cstdint>

#include "anim/CCEffectAction.h"
#include "eng/DrawTypes.h"
#include "eng/Geometry.h"

class IEffectLabelTarget;
namespace eng {
class Node;
class Sprite;
class SpriteBatchNode;
class Texture2D;
}  // namespace eng

class CCActionStroke : public CCEffectAction {
public:
    // Autoreleased, with reference as the node it was made for (kept for copies).
    static CCActionStroke* create(eng::Node* reference);
    ~CCActionStroke() override;
    const char* getActionType() const override { return "CCActionStroke"; }

    // Takes w only when it differs from the width by more than 0.5; whether it did.
    bool setStrokeWidth(float w);
    float getStrokeWidth() const { return width_; }
    // The alpha given is not used: the copies' alpha follows the opacity.
    void setStrokeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    eng::Color4B getStrokeColor() const { return colour_; }
    // Width and colour as they are, for owners that keep their own settings (labels).
    void setStrokeSettings(float width, eng::Color3B colour);
    void setStrokeZOrder(int z);
    int getStrokeZOrder() const { return z_; }
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }

    bool isDone() const override { return false; }
    void step(float dt) override;
    // Takes the effect node off the target and lets it go.
    void stop() override;
    eng::NodeAction* copyWithZone() override;

    // The node that draws the copies; null before the first build.
    eng::SpriteBatchNode* GetEffectNode() const { return effect_; }
    int GetRebuildCount() const { return rebuilds_; }
    eng::Node* GetReferenceNode() const { return reference_; }

protected:
    explicit CCActionStroke(eng::Node* reference);
    static constexpr int kMaxCopies = 8;
    // Where the copies go, in order, for a width of w; how many there are.
    virtual int offsets(float w, eng::Vec2 out[kMaxCopies]) const;
    virtual uint8_t baseAlpha() const { return 178; }
    // Quads held by a sprite's effect node.
    virtual int spriteCapacity() const { return 8; }
    virtual CCActionStroke* makeCopy() const { return create(reference_); }
    void copyStrokeSettingsTo(CCActionStroke* copy) const;

private:
    void stepSprite(eng::Sprite* sprite);
    void stepLabel(IEffectLabelTarget* label);
    // The effect node on texture, made on first use.
    void prepareEffectNode(eng::Texture2D* texture, int capacity);

    eng::Node* reference_;  // retained
    eng::SpriteBatchNode* effect_ = nullptr;  // retained
    int z_ = -10;
    float width_ = 1.0f;
    eng::Color4B colour_{255, 0, 0, 255};
    uint8_t opacity_ = 255;
    bool dirty_ = false;
    bool onLabel_ = false;  // a label's copies keep their own z-order
    unsigned copiedRevision_ = 0;
    int rebuilds_ = 0;
};

class CCActionShadow : public CCActionStroke {
public:
    static CCActionShadow* create(eng::Node* reference);
    const char* getActionType() const override { return "CCActionShadow"; }

protected:
    explicit CCActionShadow(eng::Node* reference) : CCActionStroke(reference) {}
    int offsets(float w, eng::Vec2 out[kMaxCopies]) const override;
    uint8_t baseAlpha() const override { return 127; }
    int spriteCapacity() const override { return 4; }
    CCActionStroke* makeCopy() const override { return create(GetReferenceNode()); }
};

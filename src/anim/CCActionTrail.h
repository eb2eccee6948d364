#pragma once
// Fading afterimages left behind a moving sprite: ghost copies of it, children
// of the sprite, spawned once per interval along its movement and faded out at
// a steady rate. NotifyEndTrail lets the ghosts fade, then the action stops.
#include <vector>

#include "anim/CCEffectAction.h"
#include "eng/Geometry.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

class CCActionTrail : public CCEffectAction {
public:
    // Autoreleased; reference is the node whose movement is followed.
    static CCActionTrail* create(eng::Node* reference);
    ~CCActionTrail() override;
    const char* getActionType() const override { return "CCActionTrail"; }

    // Ghost colour, 0-1 a component.
    void SetColor(float r, float g, float b);
    // Opacity of a new ghost, 0-1. The fade speed stays until SetTrailNumber.
    void SetAlpha(float alpha) { alpha_ = alpha; }
    // Adds ghosts up to n (never removes any); the fade speed then lets a ghost
    // fade out over the whole ring.
    void SetTrailNumber(int n);
    // Seconds between ghosts; at least a millisecond.
    void SetTrailInterval(float seconds);
    void SetTrailZOrder(int z) { z_ = z; }
    void NotifyEndTrail() override { ending_ = true; }

    float getFadeSpeed() const { return fadeSpeed_; }
    int getGhostCount() const { return static_cast<int>(ghosts_.size()); }
    // The ghost in ring slot i; null before it was first shown.
    eng::Sprite* getGhost(int i) const;

    bool isDone() const override { return false; }
    void step(float dt) override;
    // Takes every ghost off the target and lets it go.
    void stop() override;
    eng::NodeAction* copyWithZone() override;

private:
    static constexpr int kInitialGhosts = 5;
    explicit CCActionTrail(eng::Node* reference);
    // Fades every ghost by this step's share; true when all have faded out.
    bool fadeGhosts(float dt);
    void moveGhosts(eng::Vec2 by);
    // Shows ghost slot as a copy of sprite at position with opacity alpha (0-1).
    void showGhost(eng::Sprite* sprite, int slot, eng::Vec2 position, float alpha);
    // Movement of the reference in its parent's space, seen from inside sprite.
    eng::Vec2 intoTargetSpace(const eng::Sprite* sprite, eng::Vec2 movement) const;
    void dropGhosts();

    eng::Node* reference_;  // retained
    eng::Vec2 lastPosition_{-1, -1};
    bool positionKnown_ = false;
    float totalTime_ = 0;
    float lastSpawn_ = 0;  // 0: no ghost shown yet
    float interval_ = 0.3f;
    int z_ = -10;
    float colour_[4] = {1, 1, 1, 1};
    float alpha_ = 1.0f;
    float fadeSpeed_;
    float fadeCarry_ = 0;  // the part of a byte of fade not yet applied
    std::vector<eng::Sprite*> ghosts_;  // retained, null until first shown
    int ring_ = 0;
    bool ending_ = false;
};

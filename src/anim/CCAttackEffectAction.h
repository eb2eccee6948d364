#pragma once
// A short list of keyframes (offset, scale, opacity) played on a node for hit
// and attack effects. Once done (or stopped) it takes the node off its parent.
#include "eng/NodeAction.h"

class CCAttackEffectAction : public eng::TimedAction {
public:
    static constexpr int kMaxFrames = 64;

    static CCAttackEffectAction* create(float duration);  // autoreleased
    const char* ScriptTypeName() const override { return "CCAttackEffectAction"; }
    const char* getActionType() const { return "CCAttackEffectAction"; }

    // Appends a frame: a (kept, not used), offset x and y from the start
    // position, scale and opacity in percent. Ignored once the list is full.
    void addFrameValue(int a, int x, int y, int scale, int opacity);
    int getFrameCount() const { return frameCount_; }

    void startWithTarget(eng::Node* target) override;
    // Adds dt from the first step on, then shows the frame the time is in.
    void step(float dt) override;
    bool isDone() const override { return done_; }
    void stop() override;
    // Not reversible.
    eng::NodeAction* reverse() { return nullptr; }
    // The same duration, no frames.
    eng::NodeAction* copyWithZone() override;

private:
    struct Frame {
        int a, x, y, scale, opacity;
    };
    explicit CCAttackEffectAction(float duration) : TimedAction(duration) {}
    void apply(int index, float t);

    int startX_ = 0, startY_ = 0;
    bool done_ = false;
    int frameCount_ = 0;
    Frame frames_[kMaxFrames] = {};
};

#pragma once
// A frame-by-frame animation: sprite frames, each shown for a number of delay
// units, with the length of one unit, a loop count, whether the first frame
// comes back at the end, and a loop type that the action playing it reads.
#include <cstdint>
#include <vector>

#include "eng/Ref.h"

namespace eng {

class SpriteFrame;

struct AnimFrame {
    SpriteFrame* spriteFrame = nullptr;  // held by the animation while it is in it
    float delayUnits = 1;
    uint32_t playTimeMs = 0;             // the frame's own play time, for loop types that read it
};

class FrameAnimation : public Ref {
public:
    // Autoreleased. Frames without a sprite frame are skipped.
    static FrameAnimation* create(const std::vector<AnimFrame>& frames = {}, float delayPerUnit = 0,
                                  unsigned loops = 1);
    ~FrameAnimation() override;
    const char* ScriptTypeName() const override { return "FrameAnimation"; }

    // Appends a frame (held by the animation); nothing without a sprite frame.
    void addFrame(SpriteFrame* frame, float delayUnits = 1, uint32_t playTimeMs = 0);
    const std::vector<AnimFrame>& getFrames() const { return frames_; }
    size_t frameCount() const { return frames_.size(); }

    // Seconds per delay unit.
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float seconds) { delayPerUnit_ = seconds; }
    unsigned getLoops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    int getLoopType() const { return loopType_; }
    void setLoopType(int type) { loopType_ = type; }

    float getTotalDelayUnits() const;
    // One pass in seconds: the delay units of every frame times the delay per
    // unit. The loop count does not count.
    float duration() const;

private:
    FrameAnimation() = default;
    std::vector<AnimFrame> frames_;
    float delayPerUnit_ = 0;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;
    int loopType_ = 0;
};

}  // namespace eng

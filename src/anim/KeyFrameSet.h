#pragma once
// The keyframes a script collects before it starts an animation.
#include <vector>

#include "anim/AnimValue.h"

class KeyFrameSet {
public:
    KeyFrameSet() = default;
    // Two keyframes: (0, startValue) and (duration, endValue), the other components 0.
    KeyFrameSet(double startValue, double endValue, double duration) {
        AddTimeValue(0, startValue, 0, 0, 0);
        AddTimeValue(duration, endValue, 0, 0, 0);
    }
    // Two keyframes with all four components from the two parameters.
    KeyFrameSet(const FrameParam& from, const FrameParam& to, double duration) {
        AddTimeValue(0, from);
        AddTimeValue(duration, to);
    }

    void AddTimeValue(double time, double c0, double c1 = 0, double c2 = 0, double c3 = 0) {
        AnimValue v;
        v.time = time;
        v.c0 = c0;
        v.c1 = c1;
        v.c2 = c2;
        v.c3 = c3;
        keyframes_.push_back(v);
    }
    void AddTimeValue(double time, const FrameParam& p) { keyframes_.push_back(MakeAnimValue(time, p)); }

    const std::vector<AnimValue>& KeyFrames() const { return keyframes_; }

private:
    std::vector<AnimValue> keyframes_;
};

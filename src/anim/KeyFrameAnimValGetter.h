#pragma once
// Values from keyframes: linear blends of the components the type has, or, in
// spline mode, a position spline through (c0, c1, c2) or, for quaternions, a
// rotation spline. Before the first keyframe the first one holds, after the
// last the last one does.
#include <vector>

#include "anim/AnimInterfaces.h"
#include "anim/RotationalSpline.h"
#include "anim/SimpleSpline.h"

class KeyFrameAnimValGetter : public IAnimValGetter {
public:
    // Keyframes closer than this are one instant: between them the earlier holds.
    static constexpr double kMinGap = 0.001;

    KeyFrameAnimValGetter(AnimDataType type, bool loop, bool spline) : type_(type), loop_(loop), spline_(spline) {}

    // Inserts in time order; one with the time of others goes after them.
    void AddKeyFrame(const AnimValue& keyframe);
    AnimValue GetValue(double t) override;
    // The last keyframe's time (0 without keyframes).
    double GetPeriod() override;
    bool IsLoop() const override { return loop_; }

    AnimDataType GetType() const { return type_; }
    bool IsSpline() const { return spline_; }
    size_t KeyFrameCount() const { return keyframes_.size(); }
    // The keyframes in time order, numbered once prepared.
    const std::vector<AnimValue>& KeyFrames() {
        Prepare();
        return keyframes_;
    }

private:
    void Prepare();
    AnimValue Linear(const AnimValue& a, const AnimValue& b, double u) const;
    AnimValue Spline(const AnimValue& a, const AnimValue& b, double u) const;

    AnimDataType type_;
    bool loop_;
    bool spline_;
    std::vector<AnimValue> keyframes_;
    bool prepared_ = false;
    double minTime_ = 0;
    double maxTime_ = 0;
    CCSimpleSpline positionSpline_;
    CCRotationalSpline rotationSpline_;
};

/*
 * Holds keyframes sorted by time and evaluates the pair around a requested time, either by linear
 * blending or through a spline. Adding a keyframe just marks the cached data stale; the time
 * range, indices and splines are rebuilt on the next GetPeriod or GetValue. Each keyframe's index
 * matches its point in the spline, which is how an evaluation finds its segment. Times outside the
 * range are clamped to the first or last keyframe.
 */
#include "anim/KeyFrameAnimValGetter.h"

#include <algorithm>
#include <cmath>

namespace {

// The normalised blend of two quaternions in single precision; a blend that
// cancels out (opposite keys half way) keeps the first key.
AnimValue BlendQuaternion(const AnimValue& a, const AnimValue& b, double u) {
    const float fu = static_cast<float>(u);
    const float x = (1 - fu) * float(a.c0) + fu * float(b.c0);
    const float y = (1 - fu) * float(a.c1) + fu * float(b.c1);
    const float z = (1 - fu) * float(a.c2) + fu * float(b.c2);
    const float w = (1 - fu) * float(a.c3) + fu * float(b.c3);
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    AnimValue out;
    // Halfway between (0, 0, 0, 1) and (0, 0, 0, -1) the blend is all zero, and normalising it
    // would divide by zero.
    if (length < 1e-6f) {
        out.c0 = a.c0;
        out.c1 = a.c1;
        out.c2 = a.c2;
        out.c3 = a.c3;
        return out;
    }
    out.c0 = x / length;
    out.c1 = y / length;
    out.c2 = z / length;
    out.c3 = w / length;
    return out;
}

}  // namespace

void KeyFrameAnimValGetter::AddKeyFrame(const AnimValue& keyframe) {
    // upper_bound places a keyframe after those with the same time, so equal times keep the order
    // they were added in.
    auto at = std::upper_bound(keyframes_.begin(), keyframes_.end(), keyframe.time,
                               [](double t, const AnimValue& k) { return t < k.time; });
    keyframes_.insert(at, keyframe);
    prepared_ = false;
}

double KeyFrameAnimValGetter::GetPeriod() {
    Prepare();
    return maxTime_;
}

void KeyFrameAnimValGetter::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    // The splines are refilled from the whole list, so points from an earlier build must go first
    // or the indices would no longer match.
    positionSpline_.Clear();
    rotationSpline_.Clear();
    if (keyframes_.empty()) {
        minTime_ = maxTime_ = 0;
        return;
    }
    minTime_ = keyframes_.front().time;
    maxTime_ = keyframes_.back().time;
    for (size_t i = 0; i < keyframes_.size(); ++i) keyframes_[i].index = static_cast<int32_t>(i);
    if (!spline_) return;
    for (const AnimValue& k : keyframes_) {
        // The position spline carries three components in single precision; c3 is left out here
        // and blended separately in Spline.
        if (type_ == ADT_QUATERNION) rotationSpline_.AddPoint({k.c0, k.c1, k.c2, k.c3});
        else positionSpline_.AddPoint({float(k.c0), float(k.c1), float(k.c2)});
    }
    // Tangents are computed once all the points are in.
    if (type_ == ADT_QUATERNION) rotationSpline_.RecalcTangents();
    else positionSpline_.RecalcTangents();
}

AnimValue KeyFrameAnimValGetter::GetValue(double t) {
    if (keyframes_.empty()) return {};
    Prepare();
    // This test ensures that the search below never stops at the first keyframe, so kb - 1 is
    // valid. NaN needs its own check: it fails every comparison, and lower_bound would return the
    // first keyframe.
    if (t <= minTime_ || std::isnan(t)) return keyframes_.front();
    if (t > maxTime_) return keyframes_.back();
    // Finds the first keyframe at or after t, which exists because t is at most maxTime_. With
    // keyframes at 0, 1 and 3, t = 2 lies between 1 and 3 and gives u = 0.5, while t = 1 gives u =
    // 1 on the first pair.
    auto kb = std::lower_bound(keyframes_.begin(), keyframes_.end(), t,
                               [](const AnimValue& k, double time) { return k.time < time; });
    const AnimValue& b = *kb;
    const AnimValue& a = *(kb - 1);
    const double gap = b.time - a.time;
    // Keyframes closer than kMinGap would make the division unstable, so the earlier one is held.
    const double u = gap > kMinGap ? (t - a.time) / gap : 0;
    return spline_ ? Spline(a, b, u) : Linear(a, b, u);
}

AnimValue KeyFrameAnimValGetter::Linear(const AnimValue& a, const AnimValue& b, double u) const {
    if (type_ == ADT_QUATERNION) return BlendQuaternion(a, b, u);
    AnimValue out;
    // Components beyond the type's count stay 0, as with c2 and c3 for ADT_VECTOR2.
    const int count = AnimComponentCount(type_);
    const double v = 1 - u;
    out.c0 = v * a.c0 + u * b.c0;
    if (count > 1) out.c1 = v * a.c1 + u * b.c1;
    if (count > 2) out.c2 = v * a.c2 + u * b.c2;
    if (count > 3) out.c3 = v * a.c3 + u * b.c3;
    return out;
}

AnimValue KeyFrameAnimValGetter::Spline(const AnimValue& a, const AnimValue& b, double u) const {
    AnimValue out;
    if (type_ == ADT_QUATERNION) {
        // Segment a.index runs from a to the keyframe after it, which is b.
        const AnimQuaternion q = rotationSpline_.Interpolate(static_cast<size_t>(a.index), u);
        out.c0 = q.x;
        out.c1 = q.y;
        out.c2 = q.z;
        out.c3 = q.w;
        return out;
    }
    const SplinePoint p = positionSpline_.Interpolate(static_cast<size_t>(a.index), u);
    out.c0 = p.x;
    out.c1 = p.y;
    out.c2 = p.z;
    // The fourth component follows a straight line even in spline mode. For the smaller types it
    // stays 0.
    if (type_ == ADT_VECTOR4 || type_ == ADT_COLOUR) out.c3 = (1 - u) * a.c3 + u * b.c3;
    return out;
}

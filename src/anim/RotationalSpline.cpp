/*
 * Builds smooth rotation paths through a list of quaternions on top of a few quaternion helpers.
 * RecalcTangents combines inverse, product, logarithm and exponential into one control rotation
 * per point; Interpolate then blends a segment's two points and their two controls with three
 * slerps. The controls are a snapshot of the points: once a point is added the counts differ, and
 * Interpolate uses the points themselves as controls until RecalcTangents runs again.
 */
#include "anim/RotationalSpline.h"

#include <cmath>

namespace quat {

namespace {

constexpr double kEpsilon = 1e-6;

AnimQuaternion Scale(const AnimQuaternion& q, double s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
AnimQuaternion Add(const AnimQuaternion& a, const AnimQuaternion& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

}  // namespace

AnimQuaternion Multiply(const AnimQuaternion& a, const AnimQuaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

double Dot(const AnimQuaternion& a, const AnimQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Dividing the conjugate by the squared length keeps the result right for quaternions that are not
// of unit length.
AnimQuaternion Inverse(const AnimQuaternion& q) {
    const double norm = Dot(q, q);
    if (norm < kEpsilon * kEpsilon) return {};
    return {-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

AnimQuaternion Log(const AnimQuaternion& q) {
    // Rounding can push w of a unit quaternion just past 1, where acos would give NaN.
    const double w = q.w > 1 ? 1 : (q.w < -1 ? -1 : q.w);
    const double angle = std::acos(w);
    const double s = std::sin(angle);
    if (std::fabs(s) < kEpsilon) return {q.x, q.y, q.z, 0};
    const double k = angle / s;
    return {q.x * k, q.y * k, q.z * k, 0};
}

AnimQuaternion Exp(const AnimQuaternion& q) {
    const double angle = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const double s = std::sin(angle);
    // At angle 0 the factor below would be 0 / 0; near it sin(angle) is almost angle, so the
    // vector part passes unscaled.
    if (std::fabs(s) < kEpsilon) return {q.x, q.y, q.z, std::cos(angle)};
    const double k = s / angle;
    return {q.x * k, q.y * k, q.z * k, std::cos(angle)};
}

AnimQuaternion Normalise(const AnimQuaternion& q) {
    const double length = std::sqrt(Dot(q, q));
    return length < kEpsilon ? q : Scale(q, 1 / length);
}

AnimQuaternion Slerp(double t, const AnimQuaternion& a, const AnimQuaternion& b) {
    const double cosine = Dot(a, b);
    if (std::fabs(cosine) < 1 - 1e-3) {
        const double angle = std::acos(cosine);
        // The test above keeps the cosine within 0.999 of zero, so s is at least about 0.044 and
        // can be divided by.
        const double s = std::sin(angle);
        return Add(Scale(a, std::sin((1 - t) * angle) / s), Scale(b, std::sin(t * angle) / s));
    }
    // Nearly the same or opposite: every path is as good as the straight blend.
    const AnimQuaternion blend = Add(Scale(a, 1 - t), Scale(b, t));
    const double length = std::sqrt(Dot(blend, blend));
    return length < kEpsilon ? a : Scale(blend, 1 / length);
}

}  // namespace quat

void CCRotationalSpline::RecalcTangents() {
    const size_t n = points_.size();
    tangents_.assign(n, AnimQuaternion{});
    if (n < 2) return;
    const bool closed = points_.front() == points_.back();
    for (size_t i = 0; i < n; ++i) {
        const AnimQuaternion& p = points_[i];
        const AnimQuaternion inverse = quat::Inverse(p);
        // In a closed path the last point repeats the first, so the wrap skips the duplicate: the
        // last point looks ahead to 1 and point 0 back to n - 2. At an open end the point is its
        // own neighbour, which adds a zero logarithm.
        const AnimQuaternion& next = i + 1 < n ? points_[i + 1] : (closed ? points_[1] : p);
        const AnimQuaternion& previous = i > 0 ? points_[i - 1] : (closed ? points_[n - 2] : p);
        const AnimQuaternion part1 = quat::Log(quat::Multiply(inverse, next));
        const AnimQuaternion part2 = quat::Log(quat::Multiply(inverse, previous));
        // Even steps about one axis cancel out: +20 and -20 degrees sum to 0, and the control
        // equals the point.
        const AnimQuaternion preExp{-0.25 * (part1.x + part2.x), -0.25 * (part1.y + part2.y),
                                    -0.25 * (part1.z + part2.z), -0.25 * (part1.w + part2.w)};
        tangents_[i] = quat::Multiply(p, quat::Exp(preExp));
    }
}

AnimQuaternion CCRotationalSpline::Interpolate(size_t index, double u) const {
    if (points_.empty()) return {};
    if (index >= points_.size()) index = points_.size() - 1;
    if (index + 1 == points_.size() || u == 0) return points_[index];
    if (u == 1) return points_[index + 1];
    const AnimQuaternion& p = points_[index];
    const AnimQuaternion& q = points_[index + 1];
    const bool ready = tangents_.size() == points_.size();
    const AnimQuaternion& a = ready ? tangents_[index] : p;
    const AnimQuaternion& b = ready ? tangents_[index + 1] : q;
    const AnimQuaternion slerpP = quat::Slerp(u, p, q);
    const AnimQuaternion slerpQ = quat::Slerp(u, a, b);
    // The weight is 0 at both ends, so the curve meets its points, and largest in the middle: u =
    // 0.25 gives 0.375, u = 0.5 gives 0.5.
    return quat::Slerp(2 * u * (1 - u), slerpP, slerpQ);
}

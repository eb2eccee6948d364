/*
 * Evaluates a smooth curve through 3-D points. RecalcTangents derives a slope per point from its
 * neighbours, and the segment form of Interpolate weighs two points and their slopes with cubic
 * polynomials. The global form only maps its parameter to a segment and a local position, then
 * calls the segment form.
 */
#include "anim/SimpleSpline.h"

namespace {

SplinePoint HalfDifference(const SplinePoint& a, const SplinePoint& b) {
    return {0.5f * (a.x - b.x), 0.5f * (a.y - b.y), 0.5f * (a.z - b.z)};
}

}  // namespace

void CCSimpleSpline::RecalcTangents() {
    const size_t n = points_.size();
    tangents_.assign(n, SplinePoint{});
    if (n < 2) return;
    const bool closed = points_.front() == points_.back();
    // For x values 0, 1, 3 the slopes are 0.5, 1.5 and 1: open ends use their single neighbour,
    // inner points half the span across them.
    for (size_t i = 0; i < n; ++i) {
        if (i == 0) {
            tangents_[i] = closed ? HalfDifference(points_[1], points_[n - 2]) : HalfDifference(points_[1], points_[0]);
        } else if (i == n - 1) {
            // The loop runs upwards, so the slope of point 0 is ready to be shared, which makes a
            // closed curve pass its seam without a kink.
            tangents_[i] = closed ? tangents_[0] : HalfDifference(points_[i], points_[i - 1]);
        } else {
            tangents_[i] = HalfDifference(points_[i + 1], points_[i - 1]);
        }
    }
}

SplinePoint CCSimpleSpline::Interpolate(size_t index, double u) const {
    if (points_.empty()) return {};
    if (index >= points_.size()) index = points_.size() - 1;
    if (index + 1 == points_.size() || u == 0) return points_[index];
    if (u == 1) return points_[index + 1];
    // [u^3 u^2 u 1] x Hermite x [p0 p1 t0 t1]
    const double u2 = u * u, u3 = u2 * u;
    // At u = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
    const double h0 = 2 * u3 - 3 * u2 + 1;
    const double h1 = -2 * u3 + 3 * u2;
    const double h2 = u3 - 2 * u2 + u;
    const double h3 = u3 - u2;
    const SplinePoint& p0 = points_[index];
    const SplinePoint& p1 = points_[index + 1];
    // Before RecalcTangents the tangents are zero.
    const bool ready = tangents_.size() == points_.size();
    const SplinePoint t0 = ready ? tangents_[index] : SplinePoint{};
    const SplinePoint t1 = ready ? tangents_[index + 1] : SplinePoint{};
    return {static_cast<float>(h0 * p0.x + h1 * p1.x + h2 * t0.x + h3 * t1.x),
            static_cast<float>(h0 * p0.y + h1 * p1.y + h2 * t0.y + h3 * t1.y),
            static_cast<float>(h0 * p0.z + h1 * p1.z + h2 * t0.z + h3 * t1.z)};
}

SplinePoint CCSimpleSpline::Interpolate(double u) const {
    if (points_.empty()) return {};
    const double segment = u * static_cast<double>(points_.size() - 1);
    // Catches a single point and negative u, which must not reach the cast to an unsigned index.
    if (segment <= 0) return points_.front();
    // With 5 points, u = 0.6 gives 2.4: segment 2 at local 0.4. From u = 1 on, the index reaches
    // the last point, which is returned as it is.
    const size_t index = static_cast<size_t>(segment);
    return Interpolate(index, segment - static_cast<double>(index));
}

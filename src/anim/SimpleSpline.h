#pragma once
// Cubic Hermite spline through 3-D points with Catmull-Rom tangents; closed
// (end tangents from the wrapped neighbours) when the first and last points
// are equal. Points are single precision.
#include <cstddef>
#include <vector>

struct SplinePoint {
    float x = 0, y = 0, z = 0;
    bool operator==(const SplinePoint&) const = default;
};

class CCSimpleSpline {
public:
    void AddPoint(const SplinePoint& p) { points_.push_back(p); }
    void Clear() {
        points_.clear();
        tangents_.clear();
    }
    // Computes every tangent; call once after the last point is added.
    void RecalcTangents();
    // The point on segment index at local u (0 gives point index, 1 the next; the last point gives itself).
    SplinePoint Interpolate(size_t index, double u) const;
    // The point at global u in [0, 1] over all segments.
    SplinePoint Interpolate(double u) const;

    size_t PointCount() const { return points_.size(); }
    const SplinePoint& Tangent(size_t i) const { return tangents_[i]; }

private:
    std::vector<SplinePoint> points_;
    std::vector<SplinePoint> tangents_;
};

#pragma once
// Spherical quadrangle interpolation (squad) through a list of rotations, with
// intermediate tangent rotations from each point's neighbours. The path between
// two keys is not forced onto the shorter arc.
#include <cstddef>
#include <vector>

struct AnimQuaternion {
    double x = 0, y = 0, z = 0, w = 1;
    bool operator==(const AnimQuaternion&) const = default;
};

namespace quat {

AnimQuaternion Multiply(const AnimQuaternion& a, const AnimQuaternion& b);
// The inverse; the identity for a zero quaternion.
AnimQuaternion Inverse(const AnimQuaternion& q);
// Logarithm and exponential of unit quaternions (pure-vector log).
AnimQuaternion Log(const AnimQuaternion& q);
AnimQuaternion Exp(const AnimQuaternion& q);
double Dot(const AnimQuaternion& a, const AnimQuaternion& b);
// Unit length; a (near) zero quaternion stays as it is.
AnimQuaternion Normalise(const AnimQuaternion& q);
// Spherical interpolation from a (t = 0) to b (t = 1); nearly equal or opposite
// keys blend linearly, and a blend that cancels out gives a.
AnimQuaternion Slerp(double t, const AnimQuaternion& a, const AnimQuaternion& b);

}  // namespace quat

class CCRotationalSpline {
public:
    void AddPoint(const AnimQuaternion& q) { points_.push_back(q); }
    void Clear() {
        points_.clear();
        tangents_.clear();
    }
    // Computes every tangent rotation; call once after the last point is added.
    void RecalcTangents();
    // The rotation on segment index at local u (0 gives point index, 1 the next; the last point gives itself).
    AnimQuaternion Interpolate(size_t index, double u) const;

    size_t PointCount() const { return points_.size(); }

private:
    std::vector<AnimQuaternion> points_;
    std::vector<AnimQuaternion> tangents_;
};

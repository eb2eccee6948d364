#pragma once
// Vectors, quaternions and bone matrices for skeletons and skinning.
#include <cmath>

#include "eng/Geometry.h"

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    bool operator==(const Vec3&) const = default;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    Quat operator*(const Quat& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    float dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // The inverse; identity for a zero quaternion.
    Quat inverse() const {
        const float n = dot(*this);
        if (n <= 0) return Quat{};
        return {-x / n, -y / n, -z / n, w / n};
    }
    // Unit length; identity when the length is zero or not finite.
    Quat normalised() const {
        const float n = std::sqrt(dot(*this));
        if (!(n > 1e-12f) || !std::isfinite(n)) return Quat{};
        return {x / n, y / n, z / n, w / n};
    }
    Vec3 rotate(const Vec3& v) const {
        // v + 2w (q x v) + 2 q x (q x v)
        const Vec3 q{x, y, z};
        const Vec3 t{2 * (q.y * v.z - q.z * v.y), 2 * (q.z * v.x - q.x * v.z), 2 * (q.x * v.y - q.y * v.x)};
        return {v.x + w * t.x + (q.y * t.z - q.z * t.y), v.y + w * t.y + (q.z * t.x - q.x * t.z),
                v.z + w * t.z + (q.x * t.y - q.y * t.x)};
    }
};

// Normalised linear interpolation along the shorter way (b is negated when
// the two point into opposite halves).
inline Quat Nlerp(const Quat& a, const Quat& b, float t) {
    const float sign = a.dot(b) < 0 ? -1.f : 1.f;
    const Quat r{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
                 a.w + (b.w * sign - a.w) * t};
    // Opposite rotations of equal weight meet at zero: keep the start then.
    return r.dot(r) > 1e-12f ? r.normalised() : a.normalised();
}

// The matrix scaling by s, then rotating by q, then moving by t (column-major).
inline eng::Mat4 MakeTransform(const Vec3& t, const Vec3& s, const Quat& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    eng::Mat4 m;
    m.m[0] = (1 - 2 * (yy + zz)) * s.x;
    m.m[1] = 2 * (xy + wz) * s.x;
    m.m[2] = 2 * (xz - wy) * s.x;
    m.m[3] = 0;
    m.m[4] = 2 * (xy - wz) * s.y;
    m.m[5] = (1 - 2 * (xx + zz)) * s.y;
    m.m[6] = 2 * (yz + wx) * s.y;
    m.m[7] = 0;
    m.m[8] = 2 * (xz + wy) * s.z;
    m.m[9] = 2 * (yz - wx) * s.z;
    m.m[10] = (1 - 2 * (xx + yy)) * s.z;
    m.m[11] = 0;
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    m.m[15] = 1;
    return m;
}

// m x (x, y, z, 1), its x, y and z.
inline void TransformPoint(const float* m, const float* p, float* out) {
    const float x = p[0], y = p[1], z = p[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

#pragma once
// The small value types of the particle simulation: a 3-vector and an RGBA
// colour of reals, with the handful of operations the hot loops need.
#include <cmath>

#include "eng/Geometry.h"

struct CCVec3 {
    float x = 0, y = 0, z = 0;

    CCVec3 operator+(const CCVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    CCVec3 operator-(const CCVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    CCVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    CCVec3 operator-() const { return {-x, -y, -z}; }
    CCVec3& operator+=(const CCVec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    bool operator==(const CCVec3&) const = default;
    float Dot(const CCVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    CCVec3 Cross(const CCVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float SquaredLength() const { return Dot(*this); }
    float Length() const { return std::sqrt(SquaredLength()); }
    bool IsZero() const { return SquaredLength() < 1e-12f; }
    // The unit vector; a zero vector stays zero.
    CCVec3 Normalised() const {
        const float l = Length();
        return l > 1e-6f ? CCVec3{x / l, y / l, z / l} : CCVec3{};
    }
    // Some unit vector at right angles to this one.
    CCVec3 Perpendicular() const {
        CCVec3 p = Cross({1, 0, 0});
        if (p.SquaredLength() < 1e-6f) p = Cross({0, 1, 0});
        return p.Normalised();
    }
};

struct CCColour {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const CCColour&) const = default;
};

// Column-major matrix helpers over eng::Mat4.
inline CCVec3 TransformPoint(const eng::Mat4& m, const CCVec3& v) {
    const float* e = m.m;
    return {e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12], e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13],
            e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14]};
}
inline CCVec3 TransformDirection(const eng::Mat4& m, const CCVec3& v) {
    const float* e = m.m;
    return {e[0] * v.x + e[4] * v.y + e[8] * v.z, e[1] * v.x + e[5] * v.y + e[9] * v.z,
            e[2] * v.x + e[6] * v.y + e[10] * v.z};
}
// v turned right-handedly by degrees about the axis.
inline CCVec3 RotateAbout(const CCVec3& v, const CCVec3& axis, float degrees) {
    return TransformDirection(eng::Mat4::rotationAxis(axis.x, axis.y, axis.z, degrees), v);
}

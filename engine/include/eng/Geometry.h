#pragma once
#include <cmath>

namespace eng {

struct Vec2 {
    float x = 0, y = 0;
};
struct Size {
    float width = 0, height = 0;
};
struct Color4B {
    unsigned char r = 0, g = 0, b = 0, a = 255;
};

// Column-major 4x4 matrix, enough for 2D transforms and an orthographic projection.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
    static Mat4 translation(float x, float y, float z = 0);
    static Mat4 scale(float sx, float sy, float sz = 1);
    static Mat4 rotationZ(float degrees);
    Mat4 operator*(const Mat4& o) const;

    // Right-handed rotation by degrees about the axis (x, y, z); identity for a
    // zero axis.
    static Mat4 rotationAxis(float x, float y, float z, float degrees);
    // The inverse; identity when the matrix is singular.
    Mat4 inverse() const;
    // The point (x, y, 0, 1) through the matrix, without a perspective divide.
    Vec2 transformPoint(Vec2 p) const { return Vec2{m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]}; }
};

}  // namespace eng

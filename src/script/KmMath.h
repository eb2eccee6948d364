#pragma once
// Small vector, quaternion and angle helpers behind the script math module.
// Degenerate input never produces NaN: zero-length vectors normalise to zero
// and divisions by zero give 0.
#include <cmath>

namespace km {

struct Vec2 {
    float x = 0, y = 0;
};
struct Vec3 {
    float x = 0, y = 0, z = 0;
};
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 0;
};

constexpr double kPi = 3.14159265358979323846;

inline float SafeDivide(float a, float b) { return b == 0 ? 0.0f : a / b; }

inline float Vec2LengthSq(Vec2 v) { return v.x * v.x + v.y * v.y; }
inline float Vec2Length(Vec2 v) { return std::sqrt(Vec2LengthSq(v)); }
inline float Vec2Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Vec2Distance(Vec2 a, Vec2 b) { return Vec2Length(Vec2{b.x - a.x, b.y - a.y}); }
inline Vec2 Vec2Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 Vec2Subtract(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
// Component by component.
inline Vec2 Vec2Mult(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
inline Vec2 Vec2Div(Vec2 a, Vec2 b) { return {SafeDivide(a.x, b.x), SafeDivide(a.y, b.y)}; }
inline Vec2 Vec2Scale(Vec2 v, float s) { return {v.x * s, v.y * s}; }
inline Vec2 Vec2MidPoint(Vec2 a, Vec2 b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
inline Vec2 Vec2Normalize(Vec2 v) {
    const float length = Vec2Length(v);
    return length == 0 ? Vec2{} : Vec2{v.x / length, v.y / length};
}
// Signed angle in degrees that turns a onto b, counter-clockwise positive, in (-180, 180]; 0 for a zero vector.
inline float Vec2AngleToDegrees(Vec2 a, Vec2 b) {
    if (Vec2LengthSq(a) == 0 || Vec2LengthSq(b) == 0) return 0;
    const double cross = double(a.x) * b.y - double(a.y) * b.x;
    return static_cast<float>(std::atan2(cross, double(Vec2Dot(a, b))) * 180.0 / kPi);
}

inline float QuaternionLength(Quaternion q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }
// The factor that scales q to unit length (1 / length); 0 for the zero quaternion.
inline float QuaternionNormalizeFactor(Quaternion q) { return SafeDivide(1.0f, QuaternionLength(q)); }
inline Quaternion QuaternionScale(Quaternion q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
inline Quaternion QuaternionNormalize(Quaternion q) { return QuaternionScale(q, QuaternionNormalizeFactor(q)); }
inline Quaternion QuaternionAdd(Quaternion a, Quaternion b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Quaternion QuaternionSub(Quaternion a, Quaternion b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

// Angles in two units; each converts to the other.
struct Radian {
    float value = 0;
    float valueRadians() const { return value; }
    float valueDegrees() const { return static_cast<float>(value * 180.0 / kPi); }
};
struct Degree {
    float value = 0;
    float valueDegrees() const { return value; }
    float valueRadians() const { return static_cast<float>(value * kPi / 180.0); }
};

}  // namespace km

/*
 * Builds a view matrix from an eye point, a centre and an up vector. The setters only store their
 * values and mark the matrix dirty; viewMatrix rebuilds it on the next request. locate multiplies
 * it onto the top of the model-view stack and leaves push and pop to the caller.
 */
#include "eng/LookAtCamera.h"

#include <cmath>

#include "eng/FrameDriver.h"
#include "eng/MatrixStack.h"

namespace eng {
namespace {

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool Normalise(Vec3* v) {
    const float length = std::sqrt(Dot(*v, *v));
    // Written as a negation so that a NaN length fails too.
    if (!(length > 1e-12f)) return false;
    v->x /= length, v->y /= length, v->z /= length;
    return true;
}

}  // namespace

LookAtCamera* LookAtCamera::create() {
    LookAtCamera* camera = new LookAtCamera();
    camera->autorelease();
    return camera;
}

LookAtCamera::LookAtCamera() : eye_{0, 0, FrameDriver::kEyeDistance} {}

void LookAtCamera::touch() {
    dirty_ = true;
    ++changes_;
}

void LookAtCamera::setEye(float x, float y, float z) {
    eye_ = {x, y, z};
    touch();
}

void LookAtCamera::setCenter(float x, float y, float z) {
    center_ = {x, y, z};
    touch();
}

void LookAtCamera::setUp(float x, float y, float z) {
    up_ = {x, y, z};
    touch();
}

const Mat4& LookAtCamera::viewMatrix() {
    if (!dirty_) return view_;
    dirty_ = false;
    Vec3 forward = Sub(center_, eye_);
    Vec3 up = up_;
    Vec3 side;
    // No view direction exists when eye and centre coincide, and no side vector when up is zero or
    // parallel to forward; the camera then only translates.
    if (!Normalise(&forward) || !Normalise(&up) || (side = Cross(forward, up), !Normalise(&side))) {
        view_ = Mat4::translation(-eye_.x, -eye_.y, -eye_.z);
        return view_;
    }
    const Vec3 trueUp = Cross(side, forward);
    Mat4 m;
    m.m[0] = side.x, m.m[4] = side.y, m.m[8] = side.z;
    m.m[1] = trueUp.x, m.m[5] = trueUp.y, m.m[9] = trueUp.z;
    m.m[2] = -forward.x, m.m[6] = -forward.y, m.m[10] = -forward.z;
    // Moves the eye to the origin: from (0, 0, 5) looking at (0, 0, 0), m[14] is -5.
    m.m[12] = -Dot(side, eye_);
    m.m[13] = -Dot(trueUp, eye_);
    m.m[14] = Dot(forward, eye_);
    view_ = m;
    return view_;
}

void LookAtCamera::locate() {
    MatrixStack::multiply(MatrixMode::ModelView, viewMatrix());
}

}  // namespace eng

#pragma once
// A camera given by where it stands (eye), what it looks at (centre) and which
// way is up. Its view matrix turns world points into view space: the centre
// lands on the view axis, at a depth of |eye - centre| in front of the eye.
#include "eng/Geometry.h"
#include "eng/Ref.h"

namespace eng {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

class LookAtCamera : public Ref {
public:
    // Eye (0, 0, eye distance), centre (0, 0, 0), up (0, 1, 0); autoreleased.
    static LookAtCamera* create();
    const char* ScriptTypeName() const override { return "LookAtCamera"; }

    void setEye(float x, float y, float z);
    void setCenter(float x, float y, float z);
    void setUp(float x, float y, float z);
    Vec3 getEye() const { return eye_; }
    Vec3 getCenter() const { return center_; }
    Vec3 getUp() const { return up_; }

    // The view matrix; an eye on its centre, or an up along the view axis,
    // gives a plain translation by -eye.
    const Mat4& viewMatrix();
    // Multiplies the model-view matrix on the matrix stack by the view matrix.
    void locate();
    // Counts changes of eye, centre and up, so users know when to recompute.
    unsigned changes() const { return changes_; }

private:
    LookAtCamera();
    void touch();

    Vec3 eye_, center_, up_{0, 1, 0};
    Mat4 view_;
    bool dirty_ = true;
    unsigned changes_ = 0;
};

}  // namespace eng

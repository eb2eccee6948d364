#pragma once
// One bone of a skeleton: its pose in model space and the inverse of its
// binding pose. Bones have no parents; each moves on its own.
#include <cstdint>

#include "eng/Geometry.h"
#include "render/mesh/SkeletonMath.h"

class CCBone {
public:
    explicit CCBone(uint16_t handle = 0) : handle_(handle) {}

    uint16_t getHandle() const { return handle_; }
    const Vec3& getPosition() const { return position_; }
    const Vec3& getScale() const { return scale_; }
    const Quat& getOrientation() const { return orientation_; }
    void setPosition(const Vec3& p) { position_ = p; }
    void setScale(const Vec3& s) { scale_ = s; }
    void setOrientation(const Quat& q) { orientation_ = q; }
    // The current pose becomes the binding pose.
    void setBindingPose();
    // Moves a vertex from the binding pose to the current pose.
    eng::Mat4 _getOffsetTransform() const;

private:
    uint16_t handle_;
    Vec3 position_;
    Vec3 scale_{1, 1, 1};
    Quat orientation_;
    Vec3 bindDerivedInverseScale_{1, 1, 1};
    Vec3 bindDerivedInversePosition_;
    Quat bindDerivedInverseOrientation_;
};

#include "render/mesh/CCBone.h"

void CCBone::setBindingPose() {
    bindDerivedInversePosition_ = -position_;
    // A zero scale has no inverse: such a bone keeps unit inverse scale on that axis.
    bindDerivedInverseScale_ = {scale_.x != 0 ? 1 / scale_.x : 1, scale_.y != 0 ? 1 / scale_.y : 1,
                                scale_.z != 0 ? 1 / scale_.z : 1};
    bindDerivedInverseOrientation_ = orientation_.inverse();
}

eng::Mat4 CCBone::_getOffsetTransform() const {
    const Vec3 s = scale_ * bindDerivedInverseScale_;
    const Quat q = orientation_ * bindDerivedInverseOrientation_;
    const Vec3 t = position_ + q.rotate(s * bindDerivedInversePosition_);
    return MakeTransform(t, s, q);
}

// Axis-angle rotations and inverses of eng::Mat4.
#include <gtest/gtest.h>

#include "eng/Geometry.h"

namespace eng {
namespace {

// Multiplies the point (x, y, z, 1) by hand, with elements stored column by column and the
// translation in 12 to 14. The bottom row isn't looked at.
void ExpectPoint(const Mat4& m, float x, float y, float z, float ex, float ey, float ez) {
    const float* e = m.m;
    EXPECT_NEAR(e[0] * x + e[4] * y + e[8] * z + e[12], ex, 1e-5);
    EXPECT_NEAR(e[1] * x + e[5] * y + e[9] * z + e[13], ey, 1e-5);
    EXPECT_NEAR(e[2] * x + e[6] * y + e[10] * z + e[14], ez, 1e-5);
}

TEST(Mat4, AxisRotationsTurnRightHanded) {
    ExpectPoint(Mat4::rotationAxis(0, 0, 1, 90), 1, 0, 0, 0, 1, 0);
    ExpectPoint(Mat4::rotationAxis(1, 0, 0, 90), 0, 1, 0, 0, 0, 1);
    ExpectPoint(Mat4::rotationAxis(0, 2, 0, 90), 0, 0, 1, 1, 0, 0);  // the axis need not be unit length
    ExpectPoint(Mat4::rotationAxis(0, 0, 0, 90), 1, 2, 3, 1, 2, 3);  // no axis: no turn
}

TEST(Mat4, InverseUndoesTheTransform) {
    // Scale applies first, then the turn, then the move; the uneven scale makes a mere transpose
    // fail as an inverse.
    const Mat4 m = Mat4::translation(100, -5, 3) * Mat4::rotationAxis(1, 1, 0, 37) * Mat4::scale(2, 3, 4);
    const Mat4 back = m.inverse() * m;
    // Elements 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back.m[i], i % 5 == 0 ? 1 : 0, 1e-5) << i;
    // Flattening x can't be undone, so a default-constructed matrix is expected, compared exactly.
    const Mat4 singular = Mat4::scale(0, 1, 1).inverse();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(singular.m[i], Mat4().m[i]);
}

}  // namespace
}  // namespace eng

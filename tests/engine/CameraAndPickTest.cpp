// Look-at cameras, the depth range of the centred projection, node boxes in
// world space, texture hit masks and the sprite's box-only pick switch.
#include <gtest/gtest.h>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/LookAtCamera.h"
#include "eng/MatrixStack.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"

namespace eng {
namespace {

struct Point3 {
    float x, y, z;
};

// The matrix is stored by columns, with the translation in elements 12 to 14. The point's w is
// taken as 1 and the result is not divided, so this fits views and parallel projections but not a
// perspective one.
Point3 Apply(const Mat4& m, Point3 p) {
    const float* e = m.m;
    return {e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12], e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
            e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]};
}

TEST(CameraTest, TheViewPutsTheCentreOnTheAxisAtTheEyesDistance) {
    LookAtCamera* camera = LookAtCamera::create();
    const float e = FrameDriver::kEyeDistance;
    EXPECT_GT(e, 0);
    EXPECT_EQ(camera->getEye().z, e);
    const Point3 origin = Apply(camera->viewMatrix(), {0, 0, 0});
    EXPECT_NEAR(origin.x, 0, 1e-4);
    // A point in front of the eye has a negative z in view space, so the distance shows up as -e.
    EXPECT_NEAR(origin.z, -e, 1e-3);

    // Eye and centre shift by the same amount, so the camera still looks straight ahead. The point
    // (1010, 520) is then 10 right of and 20 above the middle.
    camera->setEye(1000, 500, e);
    camera->setCenter(1000, 500, 0);
    const Point3 centre = Apply(camera->viewMatrix(), {1000, 500, 0});
    const Point3 right = Apply(camera->viewMatrix(), {1010, 520, 0});
    EXPECT_NEAR(centre.x, 0, 1e-3);
    EXPECT_NEAR(centre.y, 0, 1e-3);
    EXPECT_NEAR(right.x, 10, 1e-3);  // x right, y up: no mirror, no turn
    EXPECT_NEAR(right.y, 20, 1e-3);

    // View direction and up vector are parallel, so their cross product has length zero and cannot
    // be normalised. EXPECT_NEAR fails on NaN, so the checks below also show that no such division
    // reached the matrix.
    camera->setUp(0, 0, 1);  // along the view axis: no side vector
    const Point3 degenerate = Apply(camera->viewMatrix(), {1000, 500, 0});
    EXPECT_NEAR(degenerate.x, 0, 1e-3);
    EXPECT_NEAR(degenerate.z, -e, 1e-3);
    AutoreleasePool::current().drain();
}

TEST(CameraTest, TheCentredProjectionKeepsDepthsOfFarAndNearCamerasAndOfPlainScenes) {
    const Mat4 p = MatrixStack::centredOrtho(Size{960, 640});
    const float e = FrameDriver::kEyeDistance;
    // Only the z result is read, so x and y can stay at zero.
    const auto ndcZ = [&](float viewZ) { return Apply(p, {0, 0, viewZ}).z; };
    // Depths are given in view space: -e is the plane a default camera looks at, -2e and -e/2
    // stand for cameras further away and nearer, and 0 and ±1024 for scenes drawn without a
    // camera. Outside -1 to 1 they would be clipped.
    for (float viewZ : {-2 * e, -e / 2, -e, 0.0f, 1024.0f, -1024.0f}) {
        EXPECT_GE(ndcZ(viewZ), -1.0f) << viewZ;
        EXPECT_LE(ndcZ(viewZ), 1.0f) << viewZ;
    }
    // The range does have an end: the far limit lies before 2e + 1100.
    EXPECT_GT(ndcZ(-(2 * e + 1100)), 1.0f);
    // A scale of 2/960 with no offset puts x = 0 in the middle and x = 480 at 1, the right edge.
    EXPECT_FLOAT_EQ(p.m[0], 2.0f / 960);  // x and y stay centred
    EXPECT_FLOAT_EQ(p.m[12], 0);
}

TEST(NodeWorldTest, TheWorldBoxFollowsTheAncestorsButNotTheRoot) {
    Node* root = Node::create();
    root->setPosition(100, 100);  // a scene's own transform is not the world's
    Node* parent = Node::create();
    parent->setPosition(10, 20);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(4, 6);
    child->setAnchorPoint(0.5f, 0.5f);
    child->setPosition(5, 5);
    root->addChild(parent);
    parent->addChild(child);
    // Half the child's 4 x 6 size lies left of and below its position, so its corner in the parent
    // is (5 - 2, 5 - 3) = (3, 2). The parent doubles that and adds (10, 20), which gives (16, 24)
    // and a size of 8 x 12. Counting the root would have given 116 and 124.
    const Rect box = child->getBoundingBoxInWorld();
    EXPECT_FLOAT_EQ(box.x, 16);
    EXPECT_FLOAT_EQ(box.y, 24);
    EXPECT_FLOAT_EQ(box.width, 8);
    EXPECT_FLOAT_EQ(box.height, 12);

    const uint64_t before = child->chainTransformStamp();
    // The angle is the one the node already has, yet the child's stamp has to grow: a setter call
    // on an ancestor is enough. Visibility is no part of a transform, so the later setVisible
    // leaves the stamp alone.
    parent->setRotation(0);
    EXPECT_GT(child->chainTransformStamp(), before);
    const uint64_t after = child->chainTransformStamp();
    child->setVisible(false);
    EXPECT_EQ(child->chainTransformStamp(), after);
    AutoreleasePool::current().drain();
}

class HitMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        view = GLView::createHeadless(8, 8, &error);
        ASSERT_NE(view, nullptr) << error;
        // 4 x 2: the left column and the bottom-right texel opaque.
        pixels.assign(4 * 2 * 4, 0);
        // Four bytes per texel with alpha last. Index i is row * 4 + column, so 0, 4 and 7 are the
        // texels (0, 0), (0, 1) and (3, 1).
        for (int i : {0, 4, 7}) pixels[i * 4 + 3] = 255;
        pixels[1 * 4 + 3] = 127;  // just below the opaque threshold
    }
    void TearDown() override {
        // Driver and pool go before the view, so that the textures they still hold are freed while
        // the view exists.
        FrameDriver::destroy();
        AutoreleasePool::current().drain();
        view.reset();
    }
    std::unique_ptr<GLView> view;
    std::vector<uint8_t> pixels;
};

TEST_F(HitMaskTest, EveryTexelOfAWiderPictureIsMaskedByItsOwnAlpha) {
    // 7 x 5: whole runs of sixteen texels and a tail, rows not aligned to either.
    constexpr int kW = 7, kH = 5;
    // Every colour byte is above the threshold, so a mask built from the wrong channel would hit
    // everywhere and fail.
    std::vector<uint8_t> rgba(kW * kH * 4, 200);
    // Mixes hits and misses without a short period: texel 0 gets 0, texel 1 gets 37 + 128 = 165,
    // texel 3 gets 111, and texel 4 wraps from 276 to 20. The 35 texels make two runs of sixteen
    // and a tail of three.
    for (int i = 0; i < kW * kH; ++i) rgba[i * 4 + 3] = static_cast<uint8_t>((i * 37 + (i % 3 ? 128 : 0)) % 256);
    Texture2D* texture = Texture2D::createWithData(rgba.data(), kW, kH, "wide.png");
    ASSERT_TRUE(texture->hasHitMask());
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            EXPECT_EQ(texture->hitTest(x, y), rgba[(y * kW + x) * 4 + 3] >= 128) << x << "," << y;
        }
    }
}

TEST_F(HitMaskTest, TexelsOfHalfAlphaOrMoreHitWhilePixelPickingIsOn) {
    Texture2D* texture = Texture2D::createWithData(pixels.data(), 4, 2, "mask.png");
    ASSERT_TRUE(texture->hasHitMask());
    EXPECT_TRUE(texture->hitTest(0, 0));
    EXPECT_FALSE(texture->hitTest(1, 0));
    EXPECT_TRUE(texture->hitTest(3, 1));
    // Needs a range check on x itself: by index alone, (4, 0) would land on the opaque texel (0,
    // 1) of the next row.
    EXPECT_FALSE(texture->hitTest(4, 0));
    EXPECT_FALSE(texture->hitTest(-1, 0));
    EXPECT_FALSE(Texture2D::createEmpty(4, 4, "target")->hasHitMask());

    // With a key set, a texture gets a mask only if its name contains it. The settings live on the
    // driver, which TearDown destroys, so they do not carry over into the next test.
    FrameDriver::shared()->pixelPickMatchKeys = {"/ui/"};
    EXPECT_FALSE(Texture2D::createWithData(pixels.data(), 4, 2, "/map/a.png")->hasHitMask());
    EXPECT_TRUE(Texture2D::createWithData(pixels.data(), 4, 2, "/ui/a.png")->hasHitMask());
    // Mode 0 turns masks off even for a name that matches the key.
    FrameDriver::shared()->pixelPickMode = 0;
    EXPECT_FALSE(Texture2D::createWithData(pixels.data(), 4, 2, "/ui/b.png")->hasHitMask());
}

TEST_F(HitMaskTest, ASpriteHitsOpaqueTexelsOfItsRectangleOrItsWholeBoxWhenPickedByBox) {
    Texture2D* texture = Texture2D::createWithData(pixels.data(), 4, 2, "mask.png");
    Sprite* sprite = Sprite::createWithTexture(texture, Rect{0, 0, 2, 2});  // the left half
    // Node space runs up from the bottom-left: texel row 1 is local y 0..1.
    EXPECT_TRUE(sprite->hitTestLocal(0.5f, 0.5f));   // texel (0, 1)
    // Texture rows count from the top and local y from the bottom: y = 1.5 in a box 2 high is its
    // upper row, texel row 0.
    EXPECT_TRUE(sprite->hitTestLocal(0.5f, 1.5f));   // texel (0, 0)
    EXPECT_FALSE(sprite->hitTestLocal(1.5f, 1.5f));  // texel (1, 0): alpha 127
    EXPECT_FALSE(sprite->hitTestLocal(2.5f, 0.5f));  // outside the content
    sprite->setFlipX(true);
    // Mirrored in a width of 2, x = 1.5 reads at 0.5, which is the opaque texel (0, 0).
    EXPECT_TRUE(sprite->hitTestLocal(1.5f, 1.5f));
    // The flip is undone first, so that the point is back on the texel with alpha 127 and only the
    // box switch can make it hit.
    sprite->setFlipX(false);
    sprite->setPickByBox(true);
    EXPECT_TRUE(sprite->hitTestLocal(1.5f, 1.5f));
    EXPECT_FALSE(sprite->hitTestLocal(2.5f, 0.5f));
}

}  // namespace
}  // namespace eng

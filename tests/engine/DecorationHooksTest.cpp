// What decorating nodes read and write on sprites and batch nodes: a batch
// node's own quads and capacity, a sprite's picture copied onto another, and
// nodes placed by their lower-left corner whatever their anchor.
#include <gtest/gtest.h>

#include <vector>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"

namespace eng {
namespace {

class DecorationHooksTest : public ::testing::Test {
protected:
    // The texture is made after the view, since creating it needs the graphics context that the
    // view brings.
    void SetUp() override {
        std::string error;
        view = GLView::createHeadless(8, 8, &error);
        ASSERT_NE(view, nullptr) << error;
        const std::vector<uint8_t> pixels(32 * 16 * 4, 255);
        texture = Texture2D::createWithData(pixels.data(), 32, 16, "decoration_hooks");
    }
    void TearDown() override {
        FrameDriver::destroy();
        AutoreleasePool::current().drain();
        view.reset();
    }
    // The x of the two left corners is a mark by which a test recognises the quad it wrote; no
    // test here looks at the other fields.
    static V3F_C4B_T2F_Quad QuadAt(float x) {
        V3F_C4B_T2F_Quad quad;
        quad.tl.x = quad.bl.x = x;
        return quad;
    }
    std::unique_ptr<GLView> view;
    // Not retained: the pool's reference keeps it alive, which is enough because no test here
    // drains the pool or runs a frame before TearDown.
    Texture2D* texture = nullptr;
};

TEST_F(DecorationHooksTest, ABatchNodeKeepsExactlyTheQuadsWrittenAndOnlyGrowsItsCapacity) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 4);
    EXPECT_EQ(batch->getCapacity(), 4);
    EXPECT_EQ(batch->getQuadCount(), 0);
    // The index is checked against the quads written and not the capacity, so an empty batch with
    // room for four still returns null.
    EXPECT_EQ(batch->getQuad(0), nullptr);
    batch->updateQuad(QuadAt(1), 0);
    // Writing at index 5 makes the count 6, so the skipped slots 1 to 4 now count as quads as
    // well. The first quad has to survive the growth.
    batch->updateQuad(QuadAt(6), 5);  // past the end: the count follows, the capacity grows
    EXPECT_EQ(batch->getQuadCount(), 6);
    EXPECT_GE(batch->getCapacity(), 6);
    EXPECT_FLOAT_EQ(batch->getQuad(5)->tl.x, 6);
    EXPECT_FLOAT_EQ(batch->getQuad(0)->tl.x, 1);
    batch->updateQuad(QuadAt(9), -1);  // refused
    EXPECT_EQ(batch->getQuadCount(), 6);
    // Cutting the count to 2 leaves 0 and 1 as the valid indices.
    batch->setQuadCount(2);
    EXPECT_EQ(batch->getQuadCount(), 2);
    EXPECT_EQ(batch->getQuad(2), nullptr);
    const int capacity = batch->getCapacity();
    // A request below the present capacity does nothing, while one above it gives exactly the
    // number asked for.
    batch->reserveCapacity(1);
    EXPECT_EQ(batch->getCapacity(), capacity);
    batch->reserveCapacity(40);
    EXPECT_EQ(batch->getCapacity(), 40);

    // Its own program wins; none gives the sprite program back.
    GLProgram* standard = batch->getShaderProgram();
    ASSERT_NE(standard, nullptr);
    GLProgram* grey = Sprite::createWithTexture(texture)->getShaderProgram();
    batch->setShaderProgram(grey);
    EXPECT_EQ(batch->getShaderProgram(), grey);
    batch->setShaderProgram(nullptr);
    EXPECT_EQ(batch->getShaderProgram(), standard);
    batch->setColor(Color3B{1, 2, 3});
    EXPECT_EQ(batch->getColor(), (Color3B{1, 2, 3}));
}

TEST_F(DecorationHooksTest, ASpriteCopiesAnothersPictureButNotItsLookOrPlace) {
    Sprite* source = Sprite::createWithTexture(texture, Rect{16, 0, 8, 8});
    source->setFlipX(true);
    source->setColor(Color3B{10, 20, 30});
    source->setPosition(50, 60);
    source->setScale(2);
    Sprite* copy = Sprite::createWithTexture(texture, Rect{0, 0, 4, 4});
    // Only a difference from this value is asked for, so the copying may raise the counter once or
    // several times.
    const unsigned changes = copy->getQuadChanges();
    copy->copyPictureFrom(*source);
    EXPECT_NE(copy->getQuadChanges(), changes);
    EXPECT_FLOAT_EQ(copy->getTextureRect().x, 16);
    EXPECT_TRUE(copy->isFlipX());
    EXPECT_EQ(copy->getContentSize().width, 8);
    // Comparing with the source covers rectangle and flip together, since both go into the texture
    // coordinates of a corner.
    EXPECT_FLOAT_EQ(copy->getQuad().tl.u, source->getQuad().tl.u);
    // Colour, position and scale were all changed on the source, so the default values here show
    // that none of them came along.
    EXPECT_EQ(copy->getColor(), (Color3B{255, 255, 255}));
    EXPECT_FLOAT_EQ(copy->getPosition().x, 0);
    EXPECT_FLOAT_EQ(copy->getScaleX(), 1);
}

TEST_F(DecorationHooksTest, IgnoringTheAnchorPlacesTheLowerLeftCornerAtThePosition) {
    Node* node = Node::create();
    node->setContentSize(20, 10);
    node->setAnchorPoint(0.5f, 0.5f);
    node->setPosition(100, 50);
    // Half of the width of 20 lies left of the anchor: 100 - 10 = 90.
    EXPECT_FLOAT_EQ(node->nodeToParentTransform().m[12], 90);
    node->setIgnoreAnchorPointForPosition(true);
    EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
    EXPECT_FLOAT_EQ(node->nodeToParentTransform().m[12], 100);
    EXPECT_FLOAT_EQ(node->nodeToParentTransform().m[13], 50);
    // Scaling still keeps the anchor where it was.
    node->setScale(2);
    // The corner is at 100, so the anchor is at 110. Doubling the size around it puts 20 points on
    // its left, and the corner moves to 90.
    EXPECT_FLOAT_EQ(node->nodeToParentTransform().m[12], 90);
}

}  // namespace
}  // namespace eng

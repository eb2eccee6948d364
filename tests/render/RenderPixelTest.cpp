// The queue's GL ES path for real: sprites through the frame driver, clipping
// on a scaled design area, render textures and per-texture wrap modes, read
// back from the framebuffer.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>

#include "RenderTestSupport.h"
#include "eng/FrameDriver.h"
#include "eng/GLProgram.h"
#include "eng/MatrixStack.h"
#include "eng/Node.h"
#include "eng/RenderTexture.h"
#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "render/RenderContext.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"

namespace rendertest {
namespace {

const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// A sprite of a white texture in one colour, w x h points.
eng::Sprite* Patch(eng::Texture2D* white, eng::Color3B colour, float w, float h) {
    // The source rectangle is 4 x 4, so the scale is the wanted size divided by 4: 8 x 2 gives
    // scales of 2 and 0.5. Setting the scale of the returned sprite again would replace its size.
    eng::Sprite* sprite = eng::Sprite::createWithTexture(white, eng::Rect{0, 0, 4, 4});
    sprite->setColor(colour);
    sprite->setScale(w / 4, h / 4);
    return sprite;
}

// Fixture for tests that read real pixels. A test either hands a scene to the frame driver or
// calls BeginFrame, Draw and the queue's endFrame itself, then reads the result through Frame and
// At.
class PixelTest : public GLTest {
protected:
    explicit PixelTest(int width = 64, int height = 64) : GLTest(width, height) {}
    void SetUp() override {
        GLTest::SetUp();
        // The context is shared, so a back end set on it elsewhere would still be there; these
        // tests need GL calls that reach the framebuffer.
        RenderContext::Instance()->setBackend(nullptr);
        white = SolidTexture(4, 4, {255, 255, 255, 255}, "white.png");
    }
    // Starts a frame drawn by hand: target cleared, matrices over the design size.
    void BeginFrame() {
        view_->makeCurrent();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        eng::Size design = view_->getDesignResolutionSize();
        // With no design size set, the frame size stands in, so in a 64 x 64 target one point is
        // one pixel.
        if (design.width <= 0) design = view_->getFrameSize();
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho(design));
        eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::MatrixStack::bottomLeftView(design));
    }
    // A visited sprite is queued, not drawn: its pixels appear after flushTasks or endFrame.
    // BeginFrame must come first, because it loads the matrices read here.
    void Draw(eng::Node* node) { node->visit(eng::MatrixStack::currentMVP()); }
    // Pixel at (x, y) counted from the bottom-left, as GL and the design area count.
    Rgba At(const std::vector<uint8_t>& frame, int x, int y) const {
        // Frame data starts with the top row, so y is turned over: in a 64-high frame y = 40 is
        // row 23.
        return PixelAt(frame, width_, x, height_ - 1 - y);
    }
    eng::Texture2D* white = nullptr;
};

// One draw can cover three differently placed patches only if their transforms are already worked
// into the vertices, so the test checks both that the draw is single and that each patch lands in
// its own place.
TEST_F(PixelTest, SpritesUnderDifferentTransformsAreOneDrawAndLandWhereTheirTransformsPutThem) {
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    driver->setOpenGLView(view_.get());
    eng::Scene* scene = eng::Scene::create();
    eng::Node* moved = eng::Node::create();
    moved->setPosition(10, 40);
    eng::Node* scaled = eng::Node::create();
    scaled->setPosition(40, 10);
    scaled->setScale(2);
    eng::Node* turned = eng::Node::create();
    turned->setPosition(48, 48);
    turned->setRotation(90);
    moved->addChild(Patch(white, {255, 0, 0}, 4, 4));
    scaled->addChild(Patch(white, {0, 255, 0}, 4, 4));
    turned->addChild(Patch(white, {0, 0, 255}, 8, 2));  // 8 wide, 2 high before turning
    for (eng::Node* parent : {moved, scaled, turned}) scene->addChild(parent);
    driver->runWithScene(scene);
    driver->mainLoop();

    EXPECT_EQ(RenderQueue::Instance()->lastFrameStats().drawCalls, 1);
    EXPECT_EQ(RenderQueue::Instance()->lastFrameStats().objects, 3);
    const std::vector<uint8_t> frame = Frame();
    struct Probe {
        int x, y;
        Rgba colour;
    };
    // Patches are centred on their node: the red one covers x 8 to 11 and y 38 to 41, so (9, 39)
    // is in and (13, 40) out. The blue one covers x 47 to 48 and y 44 to 51; unturned it would
    // reach (51, 48), which must be black.
    for (const Probe& p : {Probe{10, 40, kRed}, Probe{9, 39, kRed}, Probe{13, 40, kBlack},  // 4 x 4 at (10, 40)
                           Probe{37, 7, kGreen}, Probe{43, 13, kGreen}, Probe{35, 10, kBlack},  // 8 x 8 at (40, 10)
                           Probe{48, 51, kBlue}, Probe{48, 45, kBlue}, Probe{51, 48, kBlack}}) {  // 2 x 8 at (48, 48)
        EXPECT_EQ(At(frame, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    }
}

TEST_F(PixelTest, ABatchNodeDrawsItsSpritesAsOneRunWithItsTexture) {
    eng::SpriteBatchNode* batch = eng::SpriteBatchNode::createWithTexture(white, 4);
    ASSERT_NE(batch, nullptr);
    eng::Texture2D* other = SolidTexture(4, 4, {0, 0, 255, 255}, "other.png");
    // Sampled from its own blue texture, the red tint would multiply to black, so red on screen
    // shows that the batch's white texture was used.
    eng::Sprite* left = Patch(other, {255, 0, 0}, 4, 4);  // its own texture is not used in a batch
    left->setPosition(8, 8);
    eng::Sprite* right = Patch(white, {0, 255, 0}, 4, 4);
    right->setPosition(24, 8);
    eng::Sprite* riding = eng::Sprite::createWithTexture(white, eng::Rect{0, 0, 4, 4});
    riding->setColor({0, 0, 255});
    riding->setPosition(2, 10);  // in the right sprite's (unscaled) node space
    right->addChild(riding);
    batch->addChild(left);
    batch->addChild(right);
    batch->addChild(eng::Node::create());  // only sprites are taken
    EXPECT_EQ(batch->getChildren().size(), 2u);

    BeginFrame();
    Draw(batch);
    RenderQueue::Instance()->endFrame();
    EXPECT_EQ(RenderQueue::Instance()->lastFrameStats().drawCalls, 1);
    EXPECT_EQ(RenderQueue::Instance()->lastFrameStats().objects, 3);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(At(frame, 8, 8), kRed);
    EXPECT_EQ(At(frame, 24, 8), kGreen);
    EXPECT_EQ(At(frame, 24, 16), kBlue);  // centred on (22 + 2, 6 + 10)
}

// The queued sprite has to be flushed before the layer draws, or it would come out on top. The
// sprite covers x 8 to 23 and the layer x 0 to 19, so x = 16 tests the overlap and x = 22 the
// uncovered part.
TEST_F(PixelTest, AColorLayerDrawnAfterSpritesCoversThem) {
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    driver->setOpenGLView(view_.get());
    eng::Scene* scene = eng::Scene::create();
    eng::Sprite* sprite = Patch(white, {255, 0, 0}, 16, 16);
    sprite->setPosition(16, 16);
    eng::ColorLayer* veil = eng::ColorLayer::create(eng::Color4B{0, 0, 255, 255});
    veil->setContentSize(20, 64);
    scene->addChild(sprite);
    scene->addChild(veil);  // drawn at once, after the queued sprite
    driver->runWithScene(scene);
    driver->mainLoop();
    const std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(At(frame, 16, 16), kBlue);
    EXPECT_EQ(At(frame, 22, 16), kRed);
}

TEST_F(PixelTest, TexturesAreStraightAlpha) {
    eng::Texture2D* half = SolidTexture(4, 4, {255, 0, 0, 128}, "half.png");
    eng::Sprite* sprite = eng::Sprite::createWithTexture(half);
    sprite->setScale(4);
    sprite->setPosition(32, 32);
    BeginFrame();
    Draw(sprite);
    RenderQueue::Instance()->endFrame();
    // (source alpha, one minus source alpha) over black: 255 x 128/255 (a
    // premultiplied upload would give half of that).
    const Rgba blended = At(Frame(), 32, 32);
    EXPECT_NEAR(blended.r, 128, 1);
    EXPECT_EQ(blended.g, 0);
    EXPECT_EQ(blended.b, 0);
}

// Both ends of the capture have to empty the queue: beginWithClear so that earlier work goes to
// the screen, end so that work queued in between goes to the texture before the screen is the
// target again.
TEST_F(PixelTest, RenderTexturesTakeWhatIsQueuedBetweenBeginAndEnd) {
    eng::RenderTexture* target = eng::RenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    eng::Sprite* before = Patch(white, {255, 0, 0}, 8, 8);
    before->setPosition(8, 8);
    eng::Sprite* inside = Patch(white, {0, 255, 0}, 8, 8);
    inside->setPosition(8, 24);  // near the top-left of the texture

    BeginFrame();
    Draw(before);
    target->beginWithClear(0, 0, 0, 0);
    Draw(inside);
    target->end();
    RenderQueue::Instance()->endFrame();

    std::vector<uint8_t> texels;
    ASSERT_TRUE(target->readPixels(&texels));
    EXPECT_EQ(PixelAt(texels, 32, 8, 32 - 1 - 24), kGreen);
    EXPECT_EQ(PixelAt(texels, 32, 8, 32 - 1 - 8), (Rgba{0, 0, 0, 0}));  // the earlier sprite is not in it
    std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(At(frame, 8, 8), kRed);
    EXPECT_EQ(At(frame, 8, 24), kBlack);  // the later one is not on screen

    // Shown as a node, the texture stands upright.
    target->setPosition(32, 0);
    BeginFrame();
    Draw(target);
    RenderQueue::Instance()->endFrame();
    frame = Frame();
    // The node's bottom-left corner is at (32, 0), so texture point (8, 24) shows at (40, 24).
    // Upside down, the green would be at (40, 8).
    EXPECT_EQ(At(frame, 40, 24), kGreen);
    EXPECT_EQ(At(frame, 40, 8), (Rgba{0, 0, 0, 255}));
}

// One quad in clip space with texture coordinates 0 to 2 across.
class ClipQuad : public TestObject {
public:
    // Positions are already in clip space, so y0 and y1 pick a horizontal band of the target: 0.5
    // to 1 is the top quarter, y 48 to 63 of 64. The texture's v runs from 0 at the top of the
    // band to 1 at its bottom.
    ClipQuad(eng::Texture2D* texture, eng::GLProgram* program, float y0, float y1) : TestObject(texture, program) {
        const eng::V3F_C4B_T2F corners[4] = {{-1, y1, 0, 255, 255, 255, 255, 0, 0}, {-1, y0, 0, 255, 255, 255, 255, 0, 1},
                                             {1, y1, 0, 255, 255, 255, 255, 2, 0}, {1, y0, 0, 255, 255, 255, 255, 2, 1}};
        std::memcpy(data.data(), corners, sizeof corners);
    }
};

// The three bands share a program and a frame: the top repeats, the middle keeps its default mode
// and the bottom asks for a repeat that is refused. A mode leaking from one band to the next would
// change the colours in the right half.
TEST_F(PixelTest, EachTextureSamplesWithItsOwnWrapMode) {
    // Left column red, right column green; across u 0..2 repeat shows it twice, clamp once.
    auto columns = [](int width, const std::string& name) {
        std::vector<uint8_t> texels;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                // An odd width gives the extra column to red: width 3 is red, red, green, so u =
                // 0.25 is still red and u = 0.75 green.
                const bool left = x < width / 2 + (width % 2);
                texels.insert(texels.end(), {uint8_t(left ? 255 : 0), uint8_t(left ? 0 : 255), 0, 255});
            }
        }
        eng::Texture2D* texture = eng::Texture2D::createWithData(texels.data(), width, 2, name);
        // Linear filtering would mix the two colours between columns and upset the exact
        // comparisons.
        texture->setFilter(GL_NEAREST);
        return texture;
    };
    eng::Texture2D* repeating = columns(2, "repeating.png");
    eng::Texture2D* clamped = columns(2, "clamped.png");
    eng::Texture2D* odd = columns(3, "odd.png");  // 3 wide: not a power of two
    eng::GLProgram* program = ShaderRegistry::programForKey("ShaderPositionTextureColorNMVP");
    ClipQuad top(repeating, program, 0.5f, 1), middle(clamped, program, -0.5f, 0.5f), bottom(odd, program, -1, -0.5f);
    top.setTextureAddressMode({GL_REPEAT, GL_REPEAT});
    bottom.setTextureAddressMode({GL_REPEAT, GL_REPEAT});
    LogCapture log;
    BeginFrame();
    for (ClipQuad* quad : {&top, &middle, &bottom}) RenderQueue::Instance()->queueRenderObject(quad);
    RenderQueue::Instance()->endFrame();
    const std::vector<uint8_t> frame = Frame();
    // Quarters of the width: u = 0.25, 0.75, 1.25, 1.75.
    const int quarters[4] = {8, 24, 40, 56};
    const Rgba repeatRow[4] = {kRed, kGreen, kRed, kGreen};
    const Rgba clampRow[4] = {kRed, kGreen, kGreen, kGreen};
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(At(frame, quarters[q], 56), repeatRow[q]) << "repeat, quarter " << q;
        EXPECT_EQ(At(frame, quarters[q], 32), clampRow[q]) << "clamp, quarter " << q;
        EXPECT_EQ(At(frame, quarters[q], 8), clampRow[q]) << "refused repeat, quarter " << q;
    }
    EXPECT_EQ(log.Lines("Error", "odd.png").size(), 1u);
}

// Design points and frame pixels differ here in scale and offset, so a clip handed to GL unmapped
// would cut in the wrong place.
class ClipPixelTest : public PixelTest {
protected:
    ClipPixelTest() : PixelTest(1280, 720) {}
    void SetUp() override {
        PixelTest::SetUp();
        view_->setDesignResolutionSize(960, 640, 1);  // fill: scale 4/3, 66 rows below the frame
    }
};

TEST_F(ClipPixelTest, NestedClipsShowOnlyWhereTheirMappedBoxesAllow) {
    // Each rectangle sticks out of the other, so applying either one alone would show. Their
    // overlap is x 300 to 500 and y 100 to 250.
    const Rectangle r1{100, 100, 400, 300}, r2{300, 50, 400, 200};
    eng::Sprite* inner = Patch(white, {0, 255, 0}, 960, 640);
    inner->setPosition(480, 320);
    eng::Sprite* later = Patch(white, {0, 0, 255}, 250, 640);  // the design area left of x = 250
    later->setPosition(125, 320);
    RenderQueue* queue = RenderQueue::Instance();

    BeginFrame();
    queue->pushScissorRect(r1);
    queue->pushScissorRect(r2);
    Draw(inner);
    queue->popScissorRect();
    queue->flushTasks();
    Draw(later);
    queue->popScissorRect();
    queue->endFrame();
    const std::vector<uint8_t> frame = Frame();

    // The boxes of the mapping: frame x = 4/3 design x, frame y = 4/3 design y - 66.
    int both[4], outer[4];
    RenderContext::Instance()->scissorBox(Rectangle{300, 100, 200, 150}, both);
    RenderContext::Instance()->scissorBox(r1, outer);
    EXPECT_EQ(std::vector<int>(both, both + 4), (std::vector<int>{400, 67, 267, 200}));
    EXPECT_EQ(std::vector<int>(outer, outer + 4), (std::vector<int>{133, 67, 534, 400}));
    auto inside = [](const int box[4], int x, int y, int margin) {
        return x >= box[0] + margin && x < box[0] + box[2] - margin && y >= box[1] + margin &&
               y < box[1] + box[3] - margin;
    };
    const int laterRight = 333;  // 4/3 x 250
    int checked = 0;
    for (int y = 2; y < 720; y += 17) {
        for (int x = 2; x < 1280; x += 23) {
            // A negative margin grows the box and a positive one shrinks it, so this skips a band
            // around each edge, where rounding decides the colour. At the outer box's left edge,
            // 133, that is x 130 to 135.
            const bool nearEdge = (inside(outer, x, y, -3) && !inside(outer, x, y, 3)) ||
                                  (inside(both, x, y, -3) && !inside(both, x, y, 3)) || std::abs(x - laterRight) <= 3;
            if (nearEdge) continue;
            Rgba want = kBlack;
            // Blue ends at x = 333 and green starts at 400, so they do not overlap and the order
            // of these two tests does not matter.
            if (inside(outer, x, y, 0) && x < laterRight) want = kBlue;
            else if (inside(both, x, y, 0)) want = kGreen;
            ASSERT_EQ(At(frame, x, y), want) << "at " << x << "," << y;
            ++checked;
        }
    }
    // The grid has 43 x 56 = 2,408 points; the bound makes sure that skipping edges has not
    // emptied the check.
    EXPECT_GT(checked, 2000);
}

TEST_F(ClipPixelTest, ADisjointInnerClipDrawsNothing) {
    eng::Sprite* inner = Patch(white, {0, 255, 0}, 960, 640);
    inner->setPosition(480, 320);
    RenderQueue* queue = RenderQueue::Instance();
    BeginFrame();
    queue->pushScissorRect(Rectangle{100, 100, 200, 200});
    queue->pushScissorRect(Rectangle{500, 400, 100, 100});
    Draw(inner);
    queue->popScissorRect();
    queue->popScissorRect();
    queue->endFrame();
    // Black pixels are not enough: an empty intersection must issue no draw call, and must not
    // fall back to the outer clip.
    EXPECT_EQ(queue->lastFrameStats().drawCalls, 0);
    const std::vector<uint8_t> frame = Frame();
    for (int y = 5; y < 720; y += 50) {
        for (int x = 5; x < 1280; x += 50) ASSERT_EQ(At(frame, x, y), kBlack) << x << "," << y;
    }
}

}  // namespace
}  // namespace rendertest

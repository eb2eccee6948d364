// Sprites as quads: texture rectangle, flips, colour and opacity, and the
// matrix stack the frame driver and nodes keep.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "eng/FrameDriver.h"
#include "eng/GLProgram.h"
#include "eng/GLStateCache.h"
#include "eng/GLView.h"
#include "eng/MatrixStack.h"
#include "eng/Node.h"
#include "eng/FrameAnimation.h"
#include "eng/RenderSink.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"

namespace eng {
namespace {

// Checks the corners and colours a sprite writes into its quad, the matrices a node sees while a
// frame is drawn, and the cached program binding. The fixture gives each test a headless GL
// context and a white texture of 8 by 4 pixels, so u moves in eighths and v in quarters. Teardown
// clears the shared driver, autorelease pool and matrix stack before it drops the view, so
// whatever they let go of still has its context.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        view = GLView::createHeadless(8, 8, &error);
        ASSERT_NE(view, nullptr) << error;
        const std::vector<uint8_t> pixels(8 * 4 * 4, 255);
        texture = Texture2D::createWithData(pixels.data(), 8, 4, "eight_by_four");
        ASSERT_NE(texture, nullptr);
    }
    void TearDown() override {
        FrameDriver::destroy();
        AutoreleasePool::current().drain();
        MatrixStack::reset();
        view.reset();
    }
    std::unique_ptr<GLView> view;
    Texture2D* texture = nullptr;
};

struct Corner {
    float x, y, u, v;
};

// The order tl, bl, tr, br is what the expected lists in the tests rely on. Depth and colour are
// left out and checked separately where they matter.
std::vector<Corner> Corners(const V3F_C4B_T2F_Quad& q) {
    return {{q.tl.x, q.tl.y, q.tl.u, q.tl.v}, {q.bl.x, q.bl.y, q.bl.u, q.bl.v}, {q.tr.x, q.tr.y, q.tr.u, q.tr.v},
            {q.br.x, q.br.y, q.br.u, q.br.v}};
}

// The expected list must hold four corners, as the loop reads indices 0 to 3. A mismatch does not
// stop it, so one run reports each wrong value with its corner.
void ExpectCorners(const V3F_C4B_T2F_Quad& quad, const std::vector<Corner>& want) {
    const std::vector<Corner> got = Corners(quad);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "corner " << i;
        EXPECT_FLOAT_EQ(got[i].u, want[i].u) << "corner " << i;
        EXPECT_FLOAT_EQ(got[i].v, want[i].v) << "corner " << i;
    }
}

TEST_F(SpriteTest, TheQuadFollowsTheTextureRectangleAndFlips) {
    // On the 8 by 4 texture, u runs from 2/8 = 0.25 to (2+4)/8 = 0.75 and v from 1/4 = 0.25 to
    // (1+2)/4 = 0.75.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect{2, 1, 4, 2});  // pixels, from the top-left
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 4);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 2);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.5f);
    // Corners tl, bl, tr, br: v runs down the picture.
    ExpectCorners(sprite->getQuad(), {{0, 2, 0.25f, 0.25f}, {0, 0, 0.25f, 0.75f}, {4, 2, 0.75f, 0.25f}, {4, 0, 0.75f, 0.75f}});
    // A flip swaps only the texture coordinates: the left corners now take u 0.75, while positions
    // stay put.
    sprite->setFlipX(true);
    ExpectCorners(sprite->getQuad(), {{0, 2, 0.75f, 0.25f}, {0, 0, 0.75f, 0.75f}, {4, 2, 0.25f, 0.25f}, {4, 0, 0.25f, 0.75f}});
    sprite->setFlipX(false);
    sprite->setFlipY(true);
    ExpectCorners(sprite->getQuad(), {{0, 2, 0.25f, 0.75f}, {0, 0, 0.25f, 0.25f}, {4, 2, 0.75f, 0.75f}, {4, 0, 0.75f, 0.25f}});
    // The rectangle changes while the vertical flip is still on, so clearing the flip afterwards
    // must work from the new rectangle, not the old one.
    sprite->setTextureRect(Rect{0, 0, 8, 4});
    sprite->setFlipY(false);
    ExpectCorners(sprite->getQuad(), {{0, 4, 0, 0}, {0, 0, 0, 1}, {8, 4, 1, 0}, {8, 0, 1, 1}});
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 8);
}

TEST_F(SpriteTest, ADisplayFrameCentresItsPictureInTheUntrimmedSizeAndMirrors) {
    Sprite* sprite = Sprite::createWithTexture(texture);
    unsigned changes = sprite->getQuadChanges();
    // A 4 x 2 piece at (2, 1), untrimmed 8 x 4, moved right 1 and down 0.5.
    SpriteFrame* frame = SpriteFrame::create(texture, Rect{2, 1, 4, 2}, false, Vec2{1, -0.5f}, Size{8, 4});
    sprite->setDisplayFrame(frame);
    EXPECT_GT(sprite->getQuadChanges(), changes);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 8);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 4);
    // Centred: lower-left at ((8 - 4) / 2 + 1, (4 - 2) / 2 - 0.5).
    ExpectCorners(sprite->getQuad(),
                  {{3, 2.5f, 0.25f, 0.25f}, {3, 0.5f, 0.25f, 0.75f}, {7, 2.5f, 0.75f, 0.25f}, {7, 0.5f, 0.75f, 0.75f}});

    // Marked mirrored: left and right swap; the sprite's own flip undoes that.
    frame->setMirrored(true);
    sprite->setDisplayFrame(frame);
    ExpectCorners(sprite->getQuad(),
                  {{3, 2.5f, 0.75f, 0.25f}, {3, 0.5f, 0.75f, 0.75f}, {7, 2.5f, 0.25f, 0.25f}, {7, 0.5f, 0.25f, 0.75f}});
    sprite->setFlipX(true);
    EXPECT_FLOAT_EQ(sprite->getQuad().tl.u, 0.25f);
    sprite->setFlipX(false);

    // A negative width mirrors through the texture coordinates alone.
    sprite->setDisplayFrame(SpriteFrame::create(texture, Rect{6, 1, -4, 2}));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 4);
    ExpectCorners(sprite->getQuad(), {{0, 2, 0.75f, 0.25f}, {0, 0, 0.75f, 0.75f}, {4, 2, 0.25f, 0.25f}, {4, 0, 0.25f, 0.75f}});

    // A plain rectangle afterwards drops the frame's offset and mark.
    sprite->setDisplayFrame(frame);
    sprite->setTextureRect(Rect{0, 0, 2, 2});
    EXPECT_FALSE(sprite->isFrameMirrored());
    ExpectCorners(sprite->getQuad(), {{0, 2, 0, 0}, {0, 0, 0, 0.5f}, {2, 2, 0.25f, 0}, {2, 0, 0.25f, 0.5f}});

    // Made from a frame: the same picture as shown afterwards.
    Sprite* made = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->getContentSize().width, 8);
    EXPECT_FLOAT_EQ(made->getQuad().bl.x, 3);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteTest, ClearingThePictureKeepsTheSizeAndDrawsNothing) {
    Sprite* sprite = Sprite::createWithTexture(texture, Rect{0, 0, 4, 2});
    texture->retain();
    const unsigned changes = sprite->getQuadChanges();
    const unsigned textureRefs = texture->retainCount();
    sprite->clearPicture();
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(texture->retainCount(), textureRefs - 1);
    EXPECT_GT(sprite->getQuadChanges(), changes);
    const Rect rect = sprite->getTextureRect();
    EXPECT_EQ(rect.x + rect.y + rect.width + rect.height, 0);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 4);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 2);
    // Nothing reaches the render sink.
    struct CountingSink : RenderSink {
        int queued = 0;
        void queueQuads(const QuadDraw*) override { ++queued; }
        void flush() override {}
        void endFrame() override {}
    } sink;
    RenderSink* installed = RenderSink::current();
    RenderSink::set(&sink);
    sprite->draw(Mat4{});
    RenderSink::set(installed);
    EXPECT_EQ(sink.queued, 0);
    // A frame brings a picture back.
    sprite->setDisplayFrame(SpriteFrame::create(texture, Rect{0, 0, 8, 4}));
    EXPECT_EQ(sprite->getTexture(), texture);
    texture->release();
}

TEST_F(SpriteTest, AnAnimationsDurationIsItsDelayUnitsTimesTheUnitWhateverItsLoops) {
    SpriteFrame* a = SpriteFrame::create(texture, Rect{0, 0, 4, 4});
    SpriteFrame* b = SpriteFrame::create(texture, Rect{4, 0, 4, 4});
    FrameAnimation* animation = FrameAnimation::create({{a, 1, 125}, {b, 3, 250}, {nullptr, 5, 0}}, 0.125f, 2);
    EXPECT_EQ(animation->frameCount(), 2u);  // the frame without a sprite frame is skipped
    EXPECT_FLOAT_EQ(animation->duration(), 0.5f);
    animation->setLoops(7);
    EXPECT_FLOAT_EQ(animation->duration(), 0.5f);
    EXPECT_EQ(animation->getFrames()[1].playTimeMs, 250u);
    // The animation holds its frames.
    const unsigned held = a->retainCount();
    animation->retain();
    AutoreleasePool::current().drain();
    EXPECT_EQ(a->retainCount(), held - 1);  // the pool's reference went; the animation's stays
    animation->release();
    EXPECT_FLOAT_EQ(FrameAnimation::create()->duration(), 0);
}

TEST_F(SpriteTest, ColourAndOpacityGoIntoEveryVertexUnpremultiplied) {
    Sprite* sprite = Sprite::createWithTexture(texture);
    // Read after creation, so only the two setters count; each must raise the counter by one.
    const unsigned before = sprite->getQuadChanges();
    sprite->setColor(Color3B{10, 20, 30});
    sprite->setOpacity(40);
    EXPECT_EQ(sprite->getQuadChanges(), before + 2);
    const V3F_C4B_T2F_Quad& q = sprite->getQuad();
    // With premultiplied colour, red would be about 10 * 40 / 255, roughly 2, instead of 10.
    for (const V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
        EXPECT_EQ(v->r, 10);
        EXPECT_EQ(v->g, 20);
        EXPECT_EQ(v->b, 30);
        EXPECT_EQ(v->a, 40);
    }
}

TEST_F(SpriteTest, TransformQuadAppliesTheWholeMatrix) {
    Sprite* sprite = Sprite::createWithTexture(texture, Rect{0, 0, 2, 2});
    V3F_C4B_T2F_Quad out;
    // The scale applies first, then the shift: corner (2, 2) becomes (6, 4) and then (16, 24).
    sprite->transformQuad(Mat4::translation(10, 20, 0.5f) * Mat4::scale(3, 2), &out);
    ExpectCorners(out, {{10, 24, 0, 0}, {10, 20, 0, 0.5f}, {16, 24, 0.25f, 0}, {16, 20, 0.25f, 0.5f}});
    EXPECT_FLOAT_EQ(out.br.z, 0.5f);
    // Alpha 255 comes from the sprite's own quad, so the call fills in colours as well as
    // positions.
    EXPECT_EQ(out.br.a, 255);
}

// Records what the matrix stack holds while a node draws.
class StackProbe : public Node {
public:
    static StackProbe* create() {
        StackProbe* probe = new StackProbe();
        probe->autorelease();
        return probe;
    }
    // The stack has to be read inside draw, because its entries are popped again once the node is
    // done.
    void draw(const Mat4& transform) override {
        seen = transform;
        stacked = MatrixStack::currentMVP();
        depth = MatrixStack::depth(MatrixMode::ModelView);
    }
    Mat4 seen, stacked;
    size_t depth = 0;
};

TEST_F(SpriteTest, TheFrameDriverDrawsWithTheCentredProjectionAndTheStackMirrorsEachTransform) {
    view->setDesignResolutionSize(8, 8, 1);
    FrameDriver* driver = FrameDriver::shared();
    driver->setOpenGLView(view.get());
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setPosition(3, 1);
    parent->setRotation(90);
    StackProbe* probe = StackProbe::create();
    probe->setScale(2);
    parent->addChild(probe);
    scene->addChild(parent);
    driver->runWithScene(scene);
    driver->mainLoop();

    // The centred ortho over the design size with the origin moved to the
    // bottom-left is the plain ortho from 0 to the size (its depth reaching
    // past cameras twice the eye distance away).
    const Mat4 plain = Mat4::ortho(0, 8, 0, 8, -1024, 2 * FrameDriver::kEyeDistance + 1024);
    const Mat4 expected = plain * parent->nodeToParentTransform() * probe->nodeToParentTransform();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(probe->seen.m[i], expected.m[i], 1e-6) << i;
        EXPECT_NEAR(probe->stacked.m[i], expected.m[i], 1e-6) << i;
    }
    EXPECT_EQ(probe->depth, 4u);  // base, scene, parent, probe
    EXPECT_EQ(MatrixStack::depth(MatrixMode::ModelView), 1u);  // all popped again
    const Mat4 centred = MatrixStack::centredOrtho(Size{8, 8});
    EXPECT_FLOAT_EQ(centred.m[12], 0);
    EXPECT_FLOAT_EQ(centred.m[0], 0.25f);
}

TEST_F(SpriteTest, TheStateCacheStartsOverInANewContext) {
    GLProgram* first = GLProgram::create();
    first->initWithSources("#version 100\nvoid main() { gl_Position = vec4(0.0); }\n",
                           "#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_TRUE(first->link());
    GLStateCache::useProgram(first->getProgram());
    const unsigned name = first->getProgram();
    // Unbinds directly in GL, which the cache does not see. It still believes the program is
    // bound, so the next call is skipped and GL keeps reporting 0.
    glUseProgram(0);
    GLStateCache::useProgram(name);  // cached: skipped
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);

    // A new context hands out the same names again; the cache must not take
    // them for what it saw in the old one.
    view.reset();
    std::string error;
    view = GLView::createHeadless(8, 8, &error);
    ASSERT_NE(view, nullptr);
    // The names must match for the test to prove anything: with a different name, even a stale
    // cache would make the GL call.
    ASSERT_EQ(first->getProgram(), name);  // linked again in the new context, same name
    GLStateCache::useProgram(name);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(name));
}

TEST_F(SpriteTest, TheStateCacheForgetsADeletedBufferWhoseNameComesBack) {
    auto bound = [] {
        GLint name = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &name);
        return name;
    };
    GLuint first = 0;
    glGenBuffers(1, &first);
    GLStateCache::bindBuffer(GL_ARRAY_BUFFER, first);
    EXPECT_EQ(bound(), static_cast<GLint>(first));
    GLStateCache::deleteBuffer(first);
    EXPECT_EQ(bound(), 0);  // GL unbinds a deleted buffer, and so does the cache
    EXPECT_EQ(GLStateCache::boundBuffer(GL_ARRAY_BUFFER), 0u);
    GLuint second = 0;
    glGenBuffers(1, &second);  // GL may hand out the same name again
    GLStateCache::bindBuffer(GL_ARRAY_BUFFER, second);
    EXPECT_EQ(bound(), static_cast<GLint>(second));
    GLStateCache::deleteBuffer(second);
}

}  // namespace
}  // namespace eng

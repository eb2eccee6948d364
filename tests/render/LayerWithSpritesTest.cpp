// Colour layers drawn among sprites, batches and render textures, over many
// frames: a layer draws at once with its own program and vertex layout, the
// queue draws later, and neither may leave the other with stale GL state.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>

#include "RenderTestSupport.h"
#include "eng/FrameDriver.h"
#include "eng/MatrixStack.h"
#include "eng/Node.h"
#include "eng/RenderTexture.h"
#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "render/RenderContext.h"

namespace rendertest {
namespace {

const Rgba kBlue{0, 0, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlack{0, 0, 0, 255};
constexpr int kWidth = 320, kHeight = 160;
// The frames, counted from the one that first shows the scene, that are checked.
const int kCheckedFrames[] = {1, 3, 30};

// 8 x 8 texels: the left half opaque in colour, the right half fully transparent.
eng::Texture2D* HalfOpaque(Rgba colour, const std::string& name) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool opaque = x < 4;
            pixels.insert(pixels.end(), {static_cast<uint8_t>(opaque ? colour.r : 0),
                                         static_cast<uint8_t>(opaque ? colour.g : 0),
                                         static_cast<uint8_t>(opaque ? colour.b : 0),
                                         static_cast<uint8_t>(opaque ? 255 : 0)});
        }
    }
    return eng::Texture2D::createWithData(pixels.data(), 8, 8, name);
}

// A sprite of such a texture, 32 x 32 points with its lower-left corner at (x, y).
eng::Sprite* HalfSprite(eng::Texture2D* texture, float x, float y) {
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(0, 0);
    sprite->setScale(4);
    sprite->setPosition(x, y);
    return sprite;
}

// Paints its render texture every frame before it is shown, as a game that
// draws into a target each frame would.
class Painter : public eng::Node {
public:
    static Painter* create(eng::RenderTexture* target, eng::Node* content) {
        auto* painter = new Painter();
        painter->target_ = target;
        painter->content_ = content;
        content->retain();
        painter->addChild(target);
        painter->autorelease();
        return painter;
    }
    ~Painter() override { content_->release(); }
    void visit(const eng::Mat4& parentTransform) override {
        target_->beginWithClear(0, 0, 0, 0);
        content_->visit(eng::MatrixStack::currentMVP());
        target_->end();
        eng::Node::visit(parentTransform);
    }

private:
    eng::RenderTexture* target_ = nullptr;
    eng::Node* content_ = nullptr;
};

struct Probe {
    int x, y;
    Rgba colour;
};

class LayerWithSpritesTest : public GLTest {
protected:
    LayerWithSpritesTest() : GLTest(kWidth, kHeight) {}
    void SetUp() override {
        GLTest::SetUp();
        RenderContext::Instance()->setBackend(nullptr);
        driver = eng::FrameDriver::shared();
        driver->setOpenGLView(view_.get());
        red = HalfOpaque(kRed, "red_half.png");
        green = HalfOpaque(kGreen, "green_half.png");
        // Kept across the frames' pool drains and the cases' scenes.
        red->retain();
        green->retain();
    }
    void TearDown() override {
        red->release();
        green->release();
        GLTest::TearDown();
    }
    // Pixel at (x, y) from the bottom-left, as scene coordinates count.
    Rgba At(const std::vector<uint8_t>& frame, int x, int y) const {
        return PixelAt(frame, width_, x, height_ - 1 - y);
    }
    // Runs the scene for 30 frames; at each checked frame every probe must hold.
    void ExpectFrames(eng::Scene* scene, const std::vector<Probe>& probes, const std::string& what) {
        driver->runWithScene(scene);
        int frame = 0;
        for (int checked : kCheckedFrames) {
            while (frame < checked) {
                driver->mainLoop();
                ++frame;
            }
            const std::vector<uint8_t> pixels = Frame();
            for (const Probe& p : probes) {
                EXPECT_EQ(At(pixels, p.x, p.y), p.colour) << what << ", frame " << frame << " at " << p.x << "," << p.y;
            }
        }
    }
    // Where a half-opaque sprite with its lower-left corner at (x, y) shows its
    // colour, and where the background shows through it.
    static void AddSpriteProbes(std::vector<Probe>* probes, int x, int y, Rgba colour, Rgba background) {
        probes->push_back({x + 8, y + 16, colour});
        probes->push_back({x + 24, y + 16, background});
    }

    eng::FrameDriver* driver = nullptr;
    eng::Texture2D* red = nullptr;
    eng::Texture2D* green = nullptr;
};

TEST_F(LayerWithSpritesTest, SpritesKeepTheirColoursOverALayerWhereverItSitsInTheDrawOrder) {
    struct Case {
        const char* what;
        int layerZ, spriteZ;
        bool layerFirst;  // added before the sprites
    };
    const Case cases[] = {
        {"layer below by z", -1, 0, false},
        {"layer first among equals", 0, 0, true},
        {"layer and sprites at high z, layer added last", 5, 6, false},
    };
    for (const Case& c : cases) {
        eng::Scene* scene = eng::Scene::create();
        auto addLayer = [&] { scene->addChild(eng::ColorLayer::create(eng::Color4B{0, 0, 255, 255}), c.layerZ); };
        if (c.layerFirst) addLayer();
        scene->addChild(HalfSprite(red, 20, 20), c.spriteZ);
        scene->addChild(HalfSprite(green, 100, 20), c.spriteZ);
        if (!c.layerFirst) addLayer();
        std::vector<Probe> probes{{200, 120, kBlue}, {5, 5, kBlue}};
        AddSpriteProbes(&probes, 20, 20, kRed, kBlue);
        AddSpriteProbes(&probes, 100, 20, kGreen, kBlue);
        ExpectFrames(scene, probes, c.what);
        driver->end();
        driver->mainLoop();
        eng::FrameDriver::destroy();
        driver = eng::FrameDriver::shared();
        driver->setOpenGLView(view_.get());
    }
}

TEST_F(LayerWithSpritesTest, ALayerDrawnBetweenSpritesLeavesTheLaterOnesIntact) {
    // Sprites queued before the layer, the layer beside them, sprites after it.
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(HalfSprite(red, 20, 20));
    eng::ColorLayer* strip = eng::ColorLayer::create(eng::Color4B{0, 0, 255, 255}, 60, 160);
    strip->setPosition(200, 0);
    scene->addChild(strip);
    scene->addChild(HalfSprite(green, 100, 20));
    scene->addChild(HalfSprite(red, 210, 100));  // over the strip
    std::vector<Probe> probes{{230, 20, kBlue}, {180, 20, kBlack}};
    AddSpriteProbes(&probes, 20, 20, kRed, kBlack);
    AddSpriteProbes(&probes, 100, 20, kGreen, kBlack);
    AddSpriteProbes(&probes, 210, 100, kRed, kBlue);
    ExpectFrames(scene, probes, "layer between sprites");
}

TEST_F(LayerWithSpritesTest, ABatchOverALayerKeepsItsSpritesColours) {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(eng::ColorLayer::create(eng::Color4B{0, 0, 255, 255}));
    eng::SpriteBatchNode* batch = eng::SpriteBatchNode::createWithTexture(red);
    ASSERT_NE(batch, nullptr);
    batch->addChild(HalfSprite(red, 20, 20));
    batch->addChild(HalfSprite(red, 150, 60));
    scene->addChild(batch);
    scene->addChild(HalfSprite(green, 100, 20));
    std::vector<Probe> probes{{300, 140, kBlue}};
    AddSpriteProbes(&probes, 20, 20, kRed, kBlue);
    AddSpriteProbes(&probes, 150, 60, kRed, kBlue);
    AddSpriteProbes(&probes, 100, 20, kGreen, kBlue);
    ExpectFrames(scene, probes, "batch");
}

TEST_F(LayerWithSpritesTest, ARenderTexturePaintedEachFrameShowsOverALayerWithTheSpritesAroundIt) {
    eng::RenderTexture* target = eng::RenderTexture::create(64, 64);
    ASSERT_NE(target, nullptr);
    target->setPosition(150, 40);
    // In the texture: a half-opaque sprite at its lower-left and a small layer.
    eng::Node* content = eng::Node::create();
    content->addChild(HalfSprite(green, 0, 0));
    eng::ColorLayer* inner = eng::ColorLayer::create(eng::Color4B{255, 0, 0, 255}, 16, 16);
    inner->setPosition(40, 40);
    content->addChild(inner);

    eng::Scene* scene = eng::Scene::create();
    scene->addChild(eng::ColorLayer::create(eng::Color4B{0, 0, 255, 255}), -1);
    scene->addChild(HalfSprite(red, 20, 20));
    scene->addChild(Painter::create(target, content));
    scene->addChild(HalfSprite(green, 100, 20));
    std::vector<Probe> probes{{300, 140, kBlue}, {150 + 48, 40 + 48, kRed}, {150 + 48, 40 + 10, kBlue}};
    AddSpriteProbes(&probes, 20, 20, kRed, kBlue);
    AddSpriteProbes(&probes, 150, 40, kGreen, kBlue);
    AddSpriteProbes(&probes, 100, 20, kGreen, kBlue);
    ExpectFrames(scene, probes, "render texture");
}

TEST_F(LayerWithSpritesTest, ASizedLayerCoversExactlyItsRectangle) {
    eng::ColorLayer* layer = eng::ColorLayer::create(eng::Color4B{255, 0, 0, 255}, 100, 50);
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 50);
    layer->setPosition(200, 100);
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(layer);
    driver->runWithScene(scene);
    driver->mainLoop();
    const std::vector<uint8_t> pixels = Frame();
    int left = kWidth, right = -1, bottom = kHeight, top = -1, covered = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba p = At(pixels, x, y);
            if (p == kBlack) continue;
            ASSERT_EQ(p, kRed) << "at " << x << "," << y;
            ++covered;
            left = std::min(left, x), right = std::max(right, x);
            bottom = std::min(bottom, y), top = std::max(top, y);
        }
    }
    EXPECT_EQ(left, 200);
    EXPECT_EQ(right, 299);
    EXPECT_EQ(bottom, 100);
    EXPECT_EQ(top, 149);
    EXPECT_EQ(covered, 100 * 50);  // the whole rectangle, not only its outline
}

}  // namespace
}  // namespace rendertest

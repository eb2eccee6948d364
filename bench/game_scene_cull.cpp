// The game scene's culling per frame: 20,000 sprites over a 16,384 x 16,384
// world seen through a 960 x 640 view, drawn into the recording back end.
// Against the same frame with culling off (the sprites in unculled group 40)
// and against a brute-force box test of every node per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/LookAtCamera.h"
#include "eng/MatrixStack.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "render/RecordingGLBackend.h"
#include "render/RenderContext.h"
#include "render/RenderQueue.h"

namespace {

// Spread evenly over the world, about 20000 * (960 * 640) / (16384 * 16384) = 46 sprites fall
// inside the view, which is the rough size to expect of the objects counter when culling works.
constexpr int kSprites = 20000;
constexpr float kWorld = 16384;

// Each benchmark call builds its own stage outside the timed loop. The scene made from it has to
// be released before the stage goes, since the destructor shuts down the frame driver.
struct Stage {
    std::unique_ptr<eng::GLView> view;
    RecordingGLBackend recorder;
    eng::Texture2D* texture = nullptr;
    std::vector<eng::Sprite*> sprites;

    Stage() {
        std::string error;
        view = eng::GLView::createHeadless(960, 640, &error);
        eng::FrameDriver::shared()->setOpenGLView(view.get());
        // GL calls go to the recorder from here on, so a frame costs the work on the CPU side and
        // no real drawing.
        RenderContext::Instance()->setBackend(&recorder);
        const std::vector<uint8_t> white(8 * 8 * 4, 255);
        texture = eng::Texture2D::createWithData(white.data(), 8, 8, "white");
        texture->retain();
        // The fixed seed gives all three benchmarks the same positions, so their object counts can
        // be compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> at(0, kWorld);
        for (int i = 0; i < kSprites; ++i) {
            eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
            sprite->setPosition(at(random), at(random));
            // The stage holds its own reference, so a sprite survives removeFromParent in
            // MakeScene and the release of a scene.
            sprite->retain();
            sprites.push_back(sprite);
        }
    }
    ~Stage() {
        for (eng::Sprite* s : sprites) s->release();
        texture->release();
        // The context has only a pointer to the recorder, which is a member, so it must be taken
        // out before the members are destroyed. The view is declared first and therefore goes
        // last.
        RenderContext::Instance()->setBackend(nullptr);
        eng::FrameDriver::destroy();
        eng::AutoreleasePool::current().drain();
    }
    void Frame(eng::Node* scene) {
        // Without this the recorded calls would pile up from frame to frame, and with them memory
        // and time.
        recorder.clear();
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho({960, 640}));
        eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::Mat4{});
        scene->visit(eng::MatrixStack::currentMVP());
        RenderQueue::Instance()->endFrame();
    }
};

// Returns a scene that the caller must release. The group decides whether the sprites are culled:
// 50 is used for the culled case, 40 for the unculled one.
CCGameScene* MakeScene(Stage& stage, int group) {
    CCGameScene* scene = CCGameScene::create();
    scene->retain();
    for (eng::Sprite* sprite : stage.sprites) {
        sprite->removeFromParent();
        scene->addToRenderGroup(sprite, group, 0, 0);
    }
    // Eye and centre share x and y, so the camera looks straight along z at the middle of the
    // world, (8192, 8192).
    scene->getCamera()->setEye(kWorld / 2, kWorld / 2, eng::FrameDriver::kEyeDistance);
    scene->getCamera()->setCenter(kWorld / 2, kWorld / 2, 0);
    return scene;
}

void BM_VisitWithCulling(benchmark::State& state) {
    Stage stage;
    CCGameScene* scene = MakeScene(stage, 50);
    for (auto _ : state) stage.Frame(scene);
    // Read after the loop, so the counter shows the last frame alone. The scene does not move, so
    // the frames are alike.
    state.counters["objects"] = RenderQueue::Instance()->lastFrameStats().objects;
    state.counters["pairs"] = 0;  // the camera and culled boxes pair with nothing by their groups
    scene->release();
}

void BM_VisitWithoutCulling(benchmark::State& state) {
    Stage stage;
    CCGameScene* scene = MakeScene(stage, 40);
    for (auto _ : state) stage.Frame(scene);
    state.counters["objects"] = RenderQueue::Instance()->lastFrameStats().objects;
    scene->release();
}

// Every node's world box against the view each frame, drawing what meets it.
void BM_BruteForceBoxTest(benchmark::State& state) {
    Stage stage;
    CCGameScene* scene = MakeScene(stage, 40);
    // The lower left corner of what the camera sees: 8192 - 480 = 7712 and 8192 - 320 = 7872, so
    // the view spans 7712 to 8672 by 7872 to 8512. It must agree with the camera set in MakeScene.
    const float x0 = kWorld / 2 - 480, y0 = kWorld / 2 - 320;
    for (auto _ : state) {
        stage.recorder.clear();
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho({960, 640}));
        // The sprites are visited one by one and not through the scene, so the camera's matrix is
        // loaded here, where Frame loads the identity.
        eng::MatrixStack::load(eng::MatrixMode::ModelView, scene->getCamera()->viewMatrix());
        const eng::Mat4 base = eng::MatrixStack::currentMVP();
        for (eng::Sprite* sprite : stage.sprites) {
            const eng::Rect box = sprite->getBoundingBoxInWorld();
            // Touching edges count as inside: a box 8 wide at x = 7704 ends at 7712 and is still
            // drawn.
            if (box.x <= x0 + 960 && box.x + box.width >= x0 && box.y <= y0 + 640 && box.y + box.height >= y0)
                sprite->visit(base);
        }
        RenderQueue::Instance()->endFrame();
    }
    state.counters["objects"] = RenderQueue::Instance()->lastFrameStats().objects;
    scene->release();
}

}  // namespace

// The three run in this order, the culled frame ahead of the two it is measured against.
BENCHMARK(BM_VisitWithCulling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitWithoutCulling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceBoxTest)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

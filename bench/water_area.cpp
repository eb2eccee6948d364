// A 20 x 20 water area in view, 1,600 masked quarters each drawn through the
// sprites blender, against 1,600 plain sprites of the same size drawn one draw
// each, on the recording back end; GL-thread CPU per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ThreadClock.h"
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
#include "world/BlendedWaterQuarter.h"
#include "world/CCWaterEffect.h"

namespace {

// The camera setup, the quarter size and the sprite grid are all worked out from these two or
// match their product, so a change here has to be carried through to the 320s in Stage.
constexpr int kCells = 20, kCell = 32;  // 20 x 20 cells of 32 pixels: 640 x 640, in view

struct Stage {
    std::unique_ptr<eng::GLView> view;
    RecordingGLBackend recorder;
    eng::Texture2D* water = nullptr;
    eng::Texture2D* atlas = nullptr;
    CCGameScene* scene = nullptr;

    Stage() {
        std::string error;
        view = eng::GLView::createHeadless(960, 640, &error);
        // The driver gets a raw pointer to the view. The destructor destroys the driver in its
        // body, before the view member goes.
        eng::FrameDriver::shared()->setOpenGLView(view.get());
        RenderContext::Instance()->setBackend(&recorder);
        // 16 x 16 is exactly one quarter of a 32 px cell, so Quad's rectangle covers the whole
        // texture.
        const std::vector<uint8_t> blue(16 * 16 * 4, 200);
        water = eng::Texture2D::createWithData(blue.data(), 16, 16, "water");
        water->retain();
        const std::vector<uint8_t> mask(256 * 256 * 4, 255);
        atlas = eng::Texture2D::createWithData(mask.data(), 256, 256, "atlas");
        atlas->retain();
        scene = CCGameScene::create();
        scene->retain();
        // Eye and centre share the point (320, 320), the middle of the area. With a centred 960 x
        // 640 projection, y from 0 to 640 and x from -160 to 800 are in view.
        scene->getCamera()->setEye(320, 320, eng::FrameDriver::kEyeDistance);
        scene->getCamera()->setCenter(320, 320, 0);
    }
    ~Stage() {
        // The manager goes first, while the scene its effects were added to and the atlas its
        // quarters point to still exist.
        CCWaterEffectManager::PurgeWaterEffectMgr();
        scene->release();
        water->release();
        atlas->release();
        RenderContext::Instance()->setBackend(nullptr);
        eng::FrameDriver::destroy();
        eng::AutoreleasePool::current().drain();
    }
    // The sprite is returned without a retain, so the caller has to hand it to an owner before the
    // pool is next drained.
    eng::Sprite* Quad() {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(water);
        sprite->setTextureRect(eng::Rect{0, 0, kCell / 2, kCell / 2});
        return sprite;
    }
    // GL-thread CPU of one frame.
    double Frame() {
        // Thread CPU time leaves out the time in which the thread is not running. Clearing the
        // recorder falls inside the span, here as in BM_PlainSprites.
        const double start = ThreadSeconds();
        recorder.clear();
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho({960, 640}));
        eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::Mat4{});
        scene->visit(eng::MatrixStack::currentMVP());
        RenderQueue::Instance()->endFrame();
        return ThreadSeconds() - start;
    }
};

void BM_MaskedWaterQuarters(benchmark::State& state) {
    Stage stage;
    CCWaterEffectManager* manager = CCWaterEffectManager::SharedWaterEffectMgr();
    manager->InitWaterPath("/res/water", "/res/water/mask.png", kCell, kCell);
    manager->UpdateSenceInfo(kCells * kCell, kCells * kCell);
    // The factory is installed before any element is added. It captures the stage by reference,
    // which holds because ~Stage purges the manager.
    manager->SetQuarterFactory([&stage](const WaterQuarterSpec&) {
        return std::make_unique<BlendedWaterQuarter>(stage.Quad(), stage.atlas);
    });
    manager->CreateWaterEffect(stage.scene, "pond", 1);
    // 20 x 20 cells with four quarters each give the 1600 that the plain sprites are matched to.
    for (int x = 0; x < kCells; ++x)
        for (int y = 0; y < kCells; ++y) manager->AddWaterElement(stage.scene, "pond", x, y);
    // Only the span measured inside Frame is reported, not the time the loop itself takes.
    for (auto _ : state) state.SetIterationTime(stage.Frame());
    // GL draws of the last frame, direct ones included.
    state.counters["draws"] = static_cast<double>(stage.recorder.callsOf("glDrawArrays").size() +
                                                  stage.recorder.callsOf("glDrawElements").size());
}

void BM_PlainSprites(benchmark::State& state) {
    Stage stage;
    for (int i = 0; i < kCells * kCells * 4; ++i) {
        eng::Sprite* sprite = stage.Quad();
        // 40 sprites a row in steps of 16 px, moved by 8 so that the position is the sprite's
        // centre. Sprite 41 is in column 1 of row 1, at (24, 24); the last one, 1599, is at (632,
        // 632) and ends at 640.
        sprite->setPosition(static_cast<float>((i % (2 * kCells)) * kCell / 2 + kCell / 4),
                            static_cast<float>((i / (2 * kCells)) * kCell / 2 + kCell / 4));
        // The same group number is used below to fetch the sprites back, so the two have to change
        // together.
        stage.scene->addToRenderGroup(sprite, 32, 0, 0);
    }
    for (auto _ : state) {
        // One draw each, as the quarters have: the queue is flushed after every sprite.
        const double start = ThreadSeconds();
        stage.recorder.clear();
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho({960, 640}));
        // This loop visits the children itself and does not go through scene->visit, so it loads
        // the camera's view matrix by hand.
        eng::MatrixStack::load(eng::MatrixMode::ModelView, stage.scene->getCamera()->viewMatrix());
        // Read once after both matrices are loaded, since every child shares the same parent
        // transform.
        const eng::Mat4 base = eng::MatrixStack::currentMVP();
        for (eng::Node* child : stage.scene->getRenderGroup(32)->getChildren()) {
            child->visit(base);
            RenderQueue::Instance()->flushTasks();
        }
        // Ends the frame inside the timed span, as Frame does for the quarters, so both results
        // include that work.
        RenderQueue::Instance()->endFrame();
        state.SetIterationTime(ThreadSeconds() - start);
    }
    // GL draws of the last frame, direct ones included.
    state.counters["draws"] = static_cast<double>(stage.recorder.callsOf("glDrawArrays").size() +
                                                  stage.recorder.callsOf("glDrawElements").size());
}

}  // namespace

// UseManualTime makes the library report the values given to SetIterationTime. Without it they
// would not be used, and the loop's own time would be shown.
BENCHMARK(BM_MaskedWaterQuarters)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSprites)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// Outlined sprites per frame, each figure against its baseline in the same run.
// The measure is the GL thread's CPU time (CLOCK_THREAD_CPUTIME_ID) of a frame:
// the action pass, queueing the scene, the flush and glFinish.
//  - 500 sprites of one texture, each outlined by a stroke action, static,
//    against the same scene built by hand: each sprite with a child batch node
//    holding the same 8 quads, filled once;
//  - the same with every sprite's texture rectangle changed every frame, against
//    the hand-built scene whose code rewrites the 8 quads itself.
// Counters: draws per frame and stroke rebuilds per frame.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <vector>

#include "anim/CCActionStroke.h"
#include "eng/ActionRunner.h"
#include "eng/GLView.h"
#include "eng/MatrixStack.h"
#include "eng/Node.h"
#include "eng/Ref.h"
#include "eng/RenderSink.h"
#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "eng/Texture2D.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"
#include "ThreadClock.h"

namespace {

constexpr int kSprites = 500;
const eng::Vec2 kOffsets[8] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};

struct Stage {
    Stage() {
        std::string error;
        view = eng::GLView::createHeadless(960, 640, &error);
        std::vector<uint8_t> pixels(32 * 16 * 4, 255);
        texture = eng::Texture2D::createWithData(pixels.data(), 32, 16, "bench_effects");
        texture->retain();
        eng::AutoreleasePool::current().drain();
    }
    std::unique_ptr<eng::GLView> view;
    eng::Texture2D* texture = nullptr;
};

Stage& TheStage() {
    static Stage* stage = new Stage();
    return *stage;
}

// A running scene of kSprites sprites in a grid.
struct Scene {
    Scene() {
        scene = eng::Scene::create();
        scene->retain();
        for (int i = 0; i < kSprites; ++i) {
            eng::Sprite* sprite = eng::Sprite::createWithTexture(TheStage().texture, eng::Rect{0, 0, 16, 16});
            sprite->setPosition(20.0f + (i % 40) * 23, 20.0f + (i / 40) * 23);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        scene->onEnter();
    }
    ~Scene() {
        scene->onExit();
        scene->release();
        eng::AutoreleasePool::current().drain();
    }
    // Queues the scene, flushes it and waits for the GPU.
    void draw() {
        const eng::Size size{960, 640};
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho(size));
        eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::MatrixStack::bottomLeftView(size));
        scene->visit(eng::MatrixStack::currentMVP());
        eng::RenderSink::current()->endFrame();
        glFinish();
    }
    void moveRects(int frame) {
        const float x = (frame & 1) ? 16.0f : 0.0f;
        for (eng::Sprite* sprite : sprites) sprite->setTextureRect(eng::Rect{x, 0, 16, 16});
    }
    eng::Scene* scene = nullptr;
    std::vector<eng::Sprite*> sprites;
};

void Report(benchmark::State& state, double rebuilds) {
    state.counters["draws"] = RenderQueue::Instance()->lastFrameStats().drawCalls;
    state.counters["rebuilds"] = benchmark::Counter(rebuilds, benchmark::Counter::kAvgIterations);
}

// Strokes run by an action runner, as the frame driver runs them.
void BM_StrokedSprites(benchmark::State& state) {
    const bool animated = state.range(0) != 0;
    TheStage().view->makeCurrent();
    Scene scene;
    eng::ActionRunner runner;
    std::vector<CCActionStroke*> strokes;
    for (eng::Sprite* sprite : scene.sprites) {
        CCActionStroke* stroke = CCActionStroke::create(sprite);
        runner.addAction(stroke, sprite);
        strokes.push_back(stroke);
    }
    runner.update(0.016f);  // the first build
    scene.draw();
    auto rebuilt = [&] {
        int n = 0;
        for (CCActionStroke* stroke : strokes) n += stroke->GetRebuildCount();
        return n;
    };
    const int before = rebuilt();
    int frame = 0;
    for (auto _ : state) {
        if (animated) scene.moveRects(++frame);
        const double start = ThreadSeconds();
        runner.update(0.016f);
        scene.draw();
        state.SetIterationTime(ThreadSeconds() - start);
    }
    Report(state, rebuilt() - before);
    eng::AutoreleasePool::current().drain();
}
BENCHMARK(BM_StrokedSprites)->ArgName("animated")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Baseline: the copies in a batch node under each sprite, written by hand.
void FillCopies(eng::SpriteBatchNode* batch, const eng::Sprite* sprite) {
    for (int i = 0; i < 8; ++i) {
        eng::V3F_C4B_T2F_Quad quad = sprite->getQuad();
        for (eng::V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            v->x += kOffsets[i].x, v->y += kOffsets[i].y;
            v->r = 255, v->g = 0, v->b = 0, v->a = 178;
        }
        batch->updateQuad(quad, i);
    }
}

void BM_HandBuiltCopies(benchmark::State& state) {
    const bool animated = state.range(0) != 0;
    TheStage().view->makeCurrent();
    Scene scene;
    std::vector<eng::SpriteBatchNode*> batches;
    eng::GLProgram* program = ShaderRegistry::programForKey("ShaderPositionTextureA8Color");
    for (eng::Sprite* sprite : scene.sprites) {
        eng::SpriteBatchNode* batch = eng::SpriteBatchNode::createWithTexture(TheStage().texture, 8);
        batch->setShaderProgram(program);
        FillCopies(batch, sprite);
        sprite->addChild(batch, -10);
        batches.push_back(batch);
    }
    scene.draw();
    int frame = 0;
    double rewrites = 0;
    for (auto _ : state) {
        if (animated) scene.moveRects(++frame);
        const double start = ThreadSeconds();
        if (animated) {
            for (size_t i = 0; i < batches.size(); ++i) FillCopies(batches[i], scene.sprites[i]);
            rewrites += kSprites;
        }
        scene.draw();
        state.SetIterationTime(ThreadSeconds() - start);
    }
    Report(state, rewrites);
}
BENCHMARK(BM_HandBuiltCopies)->ArgName("animated")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// 10,000 sprite-animation actions on 10,000 sprites sharing one loaded
// animation, stepped by the action runner, against a plain loop that computes
// the same frame index and shows the frame when it changes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "eng/ActionRunner.h"
#include "eng/FrameAnimation.h"
#include "eng/GLView.h"
#include "eng/Ref.h"
#include "eng/Sprite.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteManager.h"
#include "sprite/CCResSpriteAnimate.h"
#include "sprite/CCSpriteUI.h"
#include "sprite/CspriteWriter.h"
#include "sprite/PictureEncode.h"
#include "sprite/TexDecoder.h"

namespace {

// Compares the cost per step of action-driven sprite animation with a hand-written loop, both
// drawing on one process-wide World that is built on first use. World has to have the animation
// loaded before either benchmark starts, because the actions look it up by file and animation name
// and the loop reads its frames directly. Each benchmark takes its sprites from Sprites() and must
// give them back through Release(), which undoes the retain and onEnter made there. One iteration
// is one step of kStep seconds for the whole set.
constexpr int kSprites = 10000;
constexpr float kStep = 1.0f / 60;
const char* kFile = "/res/bench_walk.csprite";

// The view, decoder and manager, with the file presented whole.
struct World {
    std::unique_ptr<eng::GLView> view;
    CCResCsprite* sprite = nullptr;

    World() {
        std::string error;
        view = eng::GLView::createHeadless(16, 16, &error);
        TexDecoder::sharedTexDecoder()->Start();
        // An opaque white strip, 64 by 16 pixels, holding four 16 by 16 frames side by side. The
        // frame records step by 0.25 of the width, so frame 2 starts at 0.5, which is pixel 32.
        std::vector<uint8_t> rgba(64 * 16 * 4, 255), png;
        EncodeRgbaPng(rgba, 64, 16, &png);
        csprite::File file;
        csprite::AnimationRecord walk;
        walk.name = "walk";
        walk.unitMs = 125;
        for (int i = 0; i < 4; ++i) walk.frames.push_back(csprite::FrameRecord{i * 0.25f, 0, 0, 0, 16, 16, 0, 0});
        file.animations.push_back(walk);
        const std::vector<uint8_t> bytes = csprite::Write(file, {csprite::PictureBytes{png, {}}});
        CCResCspriteManager* manager = CCResCspriteManager::sharedCCResCspriteManger();
        sprite = static_cast<CCResCsprite*>(manager->Create(kFile));
        // This reference is never given back, so the sprite outlives the drain below and the loop
        // benchmark can use the pointer later.
        sprite->retain();
        sprite->SetAsEmbeded(bytes.data(), bytes.size());
        manager->AsyncLoad(kFile, nullptr, nullptr);
        // The load moves on through these two updates, so both are called until the sprite reports
        // itself loaded.
        while (!sprite->IsInAir()) {
            TexDecoder::sharedTexDecoder()->update(0);
            manager->update(0);
        }
        eng::AutoreleasePool::current().drain();
    }
};

World& Shared() {
    // Held by a pointer that is never deleted, so neither the view nor the sprite is torn down at
    // exit.
    static World* world = new World();
    return *world;
}

std::vector<eng::Sprite*> Sprites() {
    std::vector<eng::Sprite*> sprites;
    for (int i = 0; i < kSprites; ++i) {
        CCSpriteUI* s = CCSpriteUI::create();
        s->retain();
        // The sprites have no parent to enter them, so it is done by hand.
        s->onEnter();
        sprites.push_back(s);
    }
    eng::AutoreleasePool::current().drain();
    return sprites;
}

void Release(std::vector<eng::Sprite*>& sprites) {
    for (eng::Sprite* s : sprites) {
        s->onExit();
        s->release();
    }
    sprites.clear();
}

void BM_ActionRunner(benchmark::State& state) {
    Shared();
    std::vector<eng::Sprite*> sprites = Sprites();
    eng::ActionRunner runner;
    // The actions are found by name, which is why Shared() runs first although its result is not
    // used here.
    for (eng::Sprite* s : sprites) runner.addAction(CCResSpriteAnimate::create(kFile, "walk"), s);
    eng::AutoreleasePool::current().drain();
    for (auto _ : state) runner.update(kStep);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSprites);
    // Detach the actions while the sprites are still alive; Release() may destroy their targets.
    for (eng::Sprite* s : sprites) runner.removeAllActionsFromTarget(s);
    eng::AutoreleasePool::current().drain();
    Release(sprites);
}
BENCHMARK(BM_ActionRunner)->Unit(benchmark::kMicrosecond);

// Baseline: the frame index of loop type 0 computed in a plain loop.
void BM_PlainFrameLoop(benchmark::State& state) {
    World& world = Shared();
    eng::FrameAnimation* anim = world.sprite->GetAnimationByName("walk");
    std::vector<eng::Sprite*> sprites = Sprites();
    // No frame has index -1, so the first step shows a frame on each sprite.
    std::vector<int> shown(sprites.size(), -1);
    const double n = static_cast<double>(anim->frameCount()), d = anim->duration();
    double t = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            // The modulo wraps the animation round. With 4 frames over 0.5 s, t = 0.6 gives
            // floor(4.8) = 4, and 4 modulo 4 is frame 0 again.
            const int index = static_cast<int>(std::fmod(std::floor(t * n / d), n));
            if (index != shown[i]) {
                shown[i] = index;
                sprites[i]->setDisplayFrame(anim->getFrames()[static_cast<size_t>(index)].spriteFrame);
            }
        }
        // Time advances once per pass, after the whole set, so the sprites stay in step.
        t += kStep;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSprites);
    Release(sprites);
}
BENCHMARK(BM_PlainFrameLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

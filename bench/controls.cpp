// Touch dispatch to 1,000 sprite buttons against the same router over 1,000
// bare handlers hit-testing the same rectangles; re-laying out 200 nine-slice
// pictures against placing and scaling 1,800 plain sprites.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"
#include "eng/TouchRouter.h"
#include "ui/CCControlSpriteButton.h"
#include "ui/CCScale9SpriteUI.h"

namespace {

// At 40 to a row this makes 25 rows. The number is also spelled out in the names of the two
// dispatch benchmarks, so change them together.
constexpr int kControls = 1000;

// A handler that only hit-tests its 10 x 10 box, as a button does.
class BareHandler : public eng::Node, public eng::TouchHandler {
public:
    static BareHandler* create() {
        auto* handler = new BareHandler();
        handler->setContentSize(10, 10);
        handler->setAnchorPoint(0.5f, 0.5f);
        // The caller gets no reference of its own: a handler has to be added to a parent, as Grid
        // does, before the pool is next drained.
        handler->autorelease();
        return handler;
    }
    eng::Node* touchNode() override { return this; }
    bool touchBegan(eng::Touch* touch) override {
        // The touch is brought into the node's own space, where the box starts at 0 whatever the
        // position. With the anchor in the middle, a tap at (10, 10) on the first node arrives as
        // (5, 5). The edges count as hits.
        const eng::Vec2 p = convertToNodeSpace(touch->getLocation());
        return p.x >= 0 && p.y >= 0 && p.x <= 10 && p.y <= 10;
    }
};

// A running scene of kControls nodes on a 40 x 25 grid; the first one added
// is drawn lowest, so it is asked last.
template <class Make>
eng::Scene* Grid(Make make, std::vector<eng::TouchHandler*>* bare) {
    eng::Scene* scene = eng::Scene::create();
    for (int i = 0; i < kControls; ++i) {
        eng::Node* node = make(bare);
        // Node 41 lands in column 1 of row 1, at (30, 30). A step of 20 between boxes of 10 leaves
        // gaps, so a tap meets one box at most.
        node->setPosition(10 + (i % 40) * 20.0f, 10 + (i / 40) * 20.0f);
        scene->addChild(node);
    }
    eng::FrameDriver* driver = eng::FrameDriver::shared();
    driver->runWithScene(scene);
    // One turn of the loop is run before the scene is handed back, so the first frame's work stays
    // out of the timed taps.
    driver->mainLoop();
    return scene;
}

// Must be called after Grid, which sets up the driver's scene. It also tears the driver down, so a
// benchmark can do nothing more with its nodes afterwards.
void Tap(benchmark::State& state) {
    eng::TouchRouter* router = eng::FrameDriver::shared()->getTouchRouter();
    const int id = 0;
    const float x = 10, y = 10;  // the first node's centre (no GL view: window = design)
    for (auto _ : state) {
        // Each press is paired with a release of the same id, so every turn starts with no touch
        // held.
        router->touchesBegan(1, &id, &x, &y);
        router->touchesEnded(1, &id, &x, &y);
    }
    // The library may call a benchmark several times with growing iteration counts. Dropping the
    // driver and draining the pool keeps one call's thousand handlers from being asked in the
    // next.
    eng::FrameDriver::destroy();
    eng::AutoreleasePool::current().drain();
}

void BM_PressAndReleaseOnTheLastAskedOf1000Buttons(benchmark::State& state) {
    Grid([](std::vector<eng::TouchHandler*>*) -> eng::Node* {
        CCControlSpriteButton* button = CCControlSpriteButton::create();
        button->setPreferredSize(10, 10);
        // Zooming is turned off so that a press is not charged for scaling the button, which the
        // bare handlers do not do either.
        button->setZoomOnTouchDown(false);
        return button;
    }, nullptr);
    Tap(state);
}
BENCHMARK(BM_PressAndReleaseOnTheLastAskedOf1000Buttons);

void BM_SameDispatchOver1000BareHandlers(benchmark::State& state) {
    std::vector<eng::TouchHandler*> handlers;
    Grid([](std::vector<eng::TouchHandler*>* list) -> eng::Node* {
        BareHandler* handler = BareHandler::create();
        list->push_back(handler);
        return handler;
    }, &handlers);
    // Bare handlers do not register themselves, so they are added here in the order of creation,
    // the first node first.
    for (eng::TouchHandler* handler : handlers) eng::FrameDriver::shared()->getTouchRouter()->addHandler(handler);
    Tap(state);
}
BENCHMARK(BM_SameDispatchOver1000BareHandlers);

// The GL view and a 90 x 90 picture the layout benchmarks share.
struct Picture {
    std::unique_ptr<eng::GLView> view;
    eng::SpriteFrame* frame = nullptr;
    // The view comes first because the texture needs a GL context. The frame is retained since it
    // has to survive the pool drains of the benchmarks that use it.
    Picture() {
        std::string error;
        view = eng::GLView::createHeadless(16, 16, &error);
        std::vector<uint8_t> rgba(90 * 90 * 4, 200);
        eng::Texture2D* texture = eng::Texture2D::createWithData(rgba.data(), 90, 90, "bench");
        frame = eng::SpriteFrame::create(texture, eng::Rect{0, 0, 90, 90});
        frame->retain();
    }
};

Picture& SharedPicture() {
    // Made on first use and never deleted, so one frame serves both layout benchmarks and no GL
    // object is torn down at exit.
    static Picture* picture = new Picture();
    return *picture;
}

void BM_RelayoutOf200NineSlicePictures(benchmark::State& state) {
    eng::Node* root = eng::Node::create();
    root->retain();
    std::vector<CCScale9SpriteUI*> pictures;
    for (int i = 0; i < 200; ++i) {
        CCScale9SpriteUI* picture = CCScale9SpriteUI::create();
        // The frame is handed over directly, as a finished load would do, so no loader is needed.
        picture->OnTextureFinish(SharedPicture().frame);
        root->addChild(picture);
        pictures.push_back(picture);
    }
    float width = 100;
    for (auto _ : state) {
        // Switching between 100 and 120 makes every turn a real change of size; a repeated size
        // could leave nothing to lay out. The comparison is exact because width only ever holds
        // these two values.
        width = width == 100 ? 120 : 100;
        for (CCScale9SpriteUI* picture : pictures) picture->setPreferredSize(width, 60);
        // The pass the next draw runs.
        for (CCScale9SpriteUI* picture : pictures) picture->updatePositionsIfDirty();
    }
    // The pictures are reached through raw pointers in the vector, so the root is released only
    // after the timed loop.
    root->release();
    eng::AutoreleasePool::current().drain();
}
BENCHMARK(BM_RelayoutOf200NineSlicePictures);

void BM_PlaceAndScale1800PlainSprites(benchmark::State& state) {
    std::vector<eng::Sprite*> sprites;
    // 1800 is 200 pictures times nine slices, so both layout benchmarks handle the same number of
    // pieces.
    for (int i = 0; i < 1800; ++i) {
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(SharedPicture().frame);
        // These sprites have no parent, so this reference keeps them alive; the loop at the end
        // gives it back.
        sprite->retain();
        sprites.push_back(sprite);
    }
    float scale = 1;
    for (auto _ : state) {
        // The first turn goes from 1 to 1.5, giving position (4.5, 7.5) and scale (1.5, 3). As in
        // the relayout, every turn changes the values.
        scale = scale == 1 ? 1.5f : 1;
        for (eng::Sprite* sprite : sprites) {
            sprite->setPosition(scale * 3, scale * 5);
            sprite->setScale(scale, scale * 2);
        }
        benchmark::DoNotOptimize(sprites.front()->getScaleX());
    }
    for (eng::Sprite* sprite : sprites) sprite->release();
}
BENCHMARK(BM_PlaceAndScale1800PlainSprites);

}  // namespace

BENCHMARK_MAIN();

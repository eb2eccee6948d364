/*
 * Gives each test a fresh headless view and frame driver, and the means to compare what was drawn.
 * A test builds a scene from the picture helpers, hands it to Run, advances with Frame and then
 * reads the result through Pixels, At or Covered, or counts queued objects. View, driver,
 * autorelease pool and matrix stack are shared by the whole process, so TearDown has to clear them
 * before the next test.
 */
#pragma once
// A 960 x 640 headless frame with the frame driver drawing into it, and small
// pictures for game-scene tests. Frame pixels count from the top-left, as in
// captures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/MatrixStack.h"
#include "eng/Ref.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "render/RenderQueue.h"

namespace scenetest {

// Channels are ints, so they print as numbers; uint8_t would be streamed as characters.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// Covered compares all four channels with this, so a pixel of (0, 0, 0, 0) counts as covered.
const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// RGBA8 pixels of w x h in one colour.
inline std::vector<uint8_t> Pixels(int w, int h, Rgba c) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
    return pixels;
}

// The default name repeats across colours and sizes; tests rely on each call giving a texture with
// its own pixels.
inline eng::Texture2D* Solid(int w, int h, Rgba c, const std::string& name = "solid.png") {
    const std::vector<uint8_t> pixels = Pixels(w, h, c);
    return eng::Texture2D::createWithData(pixels.data(), w, h, name);
}

// x and y place the sprite's centre: 16 x 16 at (0, 0) spans -8 to 8.
inline eng::Sprite* SolidSprite(int w, int h, Rgba c, float x, float y) {
    eng::Sprite* sprite = eng::Sprite::createWithTexture(Solid(w, h, c));
    sprite->setPosition(x, y);
    return sprite;
}

class FrameTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 960, kHeight = 640;
    void SetUp() override {
        std::string error;
        view_ = eng::GLView::createHeadless(kWidth, kHeight, &error);
        ASSERT_NE(view_, nullptr) << error;
        eng::GLView::setShared(view_.get());
        driver_ = eng::FrameDriver::shared();
        driver_->setOpenGLView(view_.get());
    }
    void TearDown() override {
        // The driver goes first and the view last, so that whatever the driver and the pool let go
        // of is destroyed while the view still exists.
        eng::FrameDriver::destroy();
        eng::AutoreleasePool::current().drain();
        eng::MatrixStack::reset();
        eng::GLView::setShared(nullptr);
        view_.reset();
    }
    // Shows scene from the next frame on.
    void Run(eng::Scene* scene) {
        if (driver_->getRunningScene()) driver_->replaceScene(scene);
        else driver_->runWithScene(scene);
    }
    void Frame() { driver_->mainLoop(); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> Pixels() {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(view_->readPixels(&pixels));
        return pixels;
    }
    // x and y are not checked and must lie inside the frame. (480, 320) starts at byte (320 * 960
    // + 480) * 4 = 1230720.
    static Rgba At(const std::vector<uint8_t>& frame, int x, int y) {
        const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
        return Rgba{frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
    }
    // The columns and rows that are not black, as {x0, y0, x1, y1}; all -1 when none.
    static std::vector<int> Covered(const std::vector<uint8_t>& frame) {
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (At(frame, x, y) == kBlack) continue;
                if (x0 < 0 || x < x0) x0 = x;
                if (x > x1) x1 = x;
                // Rows are visited from the top, so the first hit fixes y0 and the latest one is
                // y1; columns restart on each row and need real comparisons. Both ends are
                // inclusive.
                if (y0 < 0) y0 = y;
                y1 = y;
            }
        }
        return {x0, y0, x1, y1};
    }
    // Describes the last frame drawn, so call Frame() first.
    int QueuedObjects() const { return RenderQueue::Instance()->lastFrameStats().objects; }

    std::unique_ptr<eng::GLView> view_;
    // Borrowed from the driver's shared instance, which TearDown destroys.
    eng::FrameDriver* driver_ = nullptr;
};

}  // namespace scenetest

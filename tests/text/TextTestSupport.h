#pragma once
// A 960 x 640 headless frame for text tests: nodes drawn over the black clear
// in a plain scene (origin bottom-left, y up), captured top row first, and
// comparisons of capture regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/MatrixStack.h"
#include "eng/Node.h"
#include "eng/RenderSink.h"
#include "render/RenderContext.h"
#include "render/RenderTestSupport.h"
#include "text/CCFontCache.h"

namespace texttest {

using rendertest::Rgba;

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // capture columns x0..x1-1, rows y0..y1-1 (top first)
};

class TextFrameTest : public rendertest::GLTest {
protected:
    TextFrameTest() : GLTest(960, 640) {}
    void SetUp() override {
        GLTest::SetUp();
        RenderContext::Instance()->setBackend(nullptr);
        CCFontCacheManager::PurgeFontCacheManager();
    }
    void TearDown() override {
        CCFontCacheManager::PurgeFontCacheManager();
        GLTest::TearDown();
    }
    // Draws the nodes over the black clear and reads the frame back.
    std::vector<uint8_t> Capture(std::initializer_list<eng::Node*> nodes) {
        view_->makeCurrent();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const eng::Size size{960, 640};
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho(size));
        eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::MatrixStack::bottomLeftView(size));
        for (eng::Node* node : nodes) node->visit(eng::MatrixStack::currentMVP());
        eng::RenderSink::current()->endFrame();
        return Frame();
    }
    static Rgba At(const std::vector<uint8_t>& frame, int x, int y) { return rendertest::PixelAt(frame, 960, x, y); }
    // The region's pixels, row by row.
    static std::vector<Rgba> Region(const std::vector<uint8_t>& frame, Box box) {
        std::vector<Rgba> out;
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) out.push_back(At(frame, x, y));
        }
        return out;
    }
    // The largest channel difference between two equally sized regions (256 when the sizes differ).
    static int Difference(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        if (a.size() != b.size()) return 256;
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            worst = std::max({worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
        }
        return worst;
    }
    // The box of the lit pixels (any colour channel above 8) inside box; empty when none.
    static Box LitBox(const std::vector<uint8_t>& frame, Box box) {
        Box lit{box.x1, box.y1, box.x0, box.y0};
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const Rgba p = At(frame, x, y);
                if (p.r > 8 || p.g > 8 || p.b > 8) {
                    lit.x0 = std::min(lit.x0, x), lit.y0 = std::min(lit.y0, y);
                    lit.x1 = std::max(lit.x1, x + 1), lit.y1 = std::max(lit.y1, y + 1);
                }
            }
        }
        if (lit.x1 <= lit.x0) return Box{};
        return lit;
    }
    // The capture box of a scene box at (x, y) of size w x h.
    static Box SceneBox(float x, float y, float w, float h) {
        return Box{static_cast<int>(x), 640 - static_cast<int>(y + h), static_cast<int>(x + w), 640 - static_cast<int>(y)};
    }
};

}  // namespace texttest

/*
 * Draws into a 64 by 32 headless view and checks the pixels read back, then the view's scaling,
 * its resizing and the PNG writer. Pixels come as four bytes in RGBA order with the top row first,
 * while scene coordinates grow upwards, so expected rows are counted from the other end. A frame
 * is drawn, swapped and then read.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Node.h"

namespace eng {
namespace {

// Channels are ints so that a failed check prints numbers instead of characters, and so that they
// can be compared with a tolerance.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// Does not check bounds, so callers first assert the buffer size. With width 64, pixel (63, 31)
// starts at (31 * 64 + 63) * 4 = 8188, the last four of 8192 bytes.
Rgba PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return Rgba{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

class GLViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        view = GLView::createHeadless(64, 32, &error);
        // A fatal failure here keeps the test body from running with a null view.
        ASSERT_NE(view, nullptr) << "headless GL view: " << error;
    }
    // The driver holds a plain pointer to the view, so the driver and the pooled nodes go before
    // the view does.
    void TearDown() override {
        FrameDriver::destroy();
        AutoreleasePool::current().drain();
        view.reset();
    }
    std::vector<uint8_t> frame() {
        std::vector<uint8_t> pixels;
        // A fatal assertion needs a void function, so this one only records the failure and the
        // callers' size checks stop the test.
        EXPECT_TRUE(view->readPixels(&pixels));
        return pixels;
    }
    std::unique_ptr<GLView> view;
};

TEST_F(GLViewTest, ClearedColourReadsBack) {
    view->makeCurrent();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    const std::vector<uint8_t> pixels = frame();
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    EXPECT_EQ(PixelAt(pixels, 64, 0, 0), (Rgba{255, 0, 0, 255}));
    // The first and the last pixel together show that the clear covered the whole frame.
    EXPECT_EQ(PixelAt(pixels, 64, 63, 31), (Rgba{255, 0, 0, 255}));
}

TEST_F(GLViewTest, ColorLayerInTheUpperHalfComesFirstInThePixels) {
    FrameDriver* driver = FrameDriver::shared();
    // The view is set by now, and a new layer takes its default size from it.
    driver->setOpenGLView(view.get());
    Scene* scene = Scene::create();
    ColorLayer* layer = ColorLayer::create(Color4B{0, 255, 0, 255});
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 64);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 32);
    // Covers y 16 to 32, which is rows 0 to 15 in the pixels.
    layer->setContentSize(64, 16);
    layer->setPosition(0, 16);  // y grows upwards
    // Half-transparent white over the lower-left corner blends with the black clear.
    ColorLayer* veil = ColorLayer::create(Color4B{255, 255, 255, 128});
    // Covers y 0 to 8, so rows 24 to 31 and columns 0 to 7: (2, 29) lies inside and (9, 29) just
    // outside.
    veil->setContentSize(8, 8);
    scene->addChild(layer);
    scene->addChild(veil);
    driver->runWithScene(scene);
    driver->mainLoop();

    const std::vector<uint8_t> pixels = frame();
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    EXPECT_EQ(PixelAt(pixels, 64, 10, 0), (Rgba{0, 255, 0, 255})) << "top row";
    EXPECT_EQ(PixelAt(pixels, 64, 10, 15), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 64, 10, 16), (Rgba{0, 0, 0, 255})) << "lower half stays black";
    EXPECT_EQ(PixelAt(pixels, 64, 10, 31), (Rgba{0, 0, 0, 255}));
    const Rgba veiled = PixelAt(pixels, 64, 2, 29);
    // White at alpha 128 over black gives 255 * 128 / 255 = 128; the tolerance allows for
    // rounding.
    EXPECT_NEAR(veiled.r, 128, 2);
    EXPECT_NEAR(veiled.g, 128, 2);
    EXPECT_EQ(PixelAt(pixels, 64, 9, 29), (Rgba{0, 0, 0, 255}));
}

TEST_F(GLViewTest, DesignResolutionFillsTheFrame) {
    struct Case {
        float frameW, frameH, designW, designH, scale;
    };
    // Both axes get the larger of the two ratios. For a 16 by 64 design these are 64 / 16 = 4 and
    // 32 / 64 = 0.5, so the scale is 4.
    const Case cases[] = {{64, 32, 32, 32, 2}, {64, 32, 128, 32, 1}, {64, 32, 64, 32, 1}, {64, 32, 16, 64, 4}};
    for (const Case& c : cases) {
        view->setFrameSize(c.frameW, c.frameH);
        view->setDesignResolutionSize(c.designW, c.designH, 1);
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scale) << c.designW << "x" << c.designH;
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scale) << c.designW << "x" << c.designH;
    }
    FrameDriver::shared()->setOpenGLView(view.get());
    // The window size is the design size of the last case, not the frame size.
    EXPECT_FLOAT_EQ(FrameDriver::shared()->getWinSize().width, 16);
    EXPECT_FLOAT_EQ(FrameDriver::shared()->getWinSize().height, 64);
}

TEST_F(GLViewTest, ResizingRecreatesTheFramebuffer) {
    view->setFrameSize(16, 8);
    view->makeCurrent();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    const std::vector<uint8_t> pixels = frame();
    ASSERT_EQ(pixels.size(), 16u * 8u * 4u);
    EXPECT_EQ(PixelAt(pixels, 16, 15, 7), (Rgba{0, 0, 255, 255}));
}

TEST(SavePng, WritesAFileLibpngReadsBack) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("eng_png_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "frame.png").string();
    // Six pixels with differing alpha, one of them blue at alpha 0: the colour must survive
    // unchanged even where it is invisible.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                       1, 2, 3, 4,     5, 6, 7, 8,     9, 10, 11, 12};
    ASSERT_TRUE(SavePng(path, 3, 2, rgba));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, rgba);

    EXPECT_FALSE(SavePng((dir / "no/such/dir.png").string(), 3, 2, rgba));
    // Three by three pixels need 36 bytes and the buffer has 24.
    EXPECT_FALSE(SavePng(path, 3, 3, rgba)) << "too few pixels";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace eng

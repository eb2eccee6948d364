// Pictures to textures: decoding, the upload, the cache and the wrap rule of GL ES 2.0.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Image.h"
#include "eng/Services.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {
namespace {

// Follows pictures from encoded bytes to pixels and on to GL textures, including the cache by path
// and the wrap modes. JpegOf makes one-coloured JPEGs in memory, and the fixture's Write puts
// bytes into a temporary directory so the cache can load them by path. Each test has its own
// directory and headless context. Teardown empties the cache and drains the pool before the
// context goes, so the textures are released while it still exists.
std::vector<uint8_t> JpegOf(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null pointer libjpeg allocates the buffer itself and may replace it as it grows.
    // Pointer and size are final only after jpeg_finish_compress, and the caller must free the
    // buffer.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // One row is enough, since the whole picture has a single colour and the same row is written
    // for every scanline.
    for (int x = 0; x < width; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/texture_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::string error;
        view = GLView::createHeadless(8, 8, &error);
        ASSERT_NE(view, nullptr) << error;
    }
    void TearDown() override {
        TextureCache::shared().removeAllTextures();
        AutoreleasePool::current().drain();
        view.reset();
        std::filesystem::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    std::string dir;
    std::unique_ptr<GLView> view;
};

TEST_F(TextureTest, PngAndJpegDecodeToStraightRgba) {
    // Top row red and half transparent, bottom row blue.
    const std::vector<uint8_t> rgba = {255, 0, 0, 128, 255, 0, 0, 128, 0, 0, 255, 255, 0, 0, 255, 255};
    const std::string png = dir + "/two.png";
    // PNG is lossless, so the pixels read back can be compared exactly.
    ASSERT_TRUE(SavePng(png, 2, 2, rgba));
    Image image;
    std::string error;
    ASSERT_TRUE(LoadImageFile(png, &image, &error)) << error;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.rgba, rgba);  // alpha is not multiplied in

    const std::vector<uint8_t> jpeg = JpegOf(16, 8, 200, 100, 50);
    // Decodes into the image that already holds the PNG, so the old size and pixels must be
    // replaced.
    ASSERT_TRUE(DecodeImage(jpeg.data(), jpeg.size(), &image, &error)) << error;
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        // JPEG is lossy, hence the tolerance of 3. It carries no alpha, so the decoder must supply
        // exactly 255.
        ASSERT_NEAR(image.rgba[i], 200, 3);
        ASSERT_NEAR(image.rgba[i + 1], 100, 3);
        ASSERT_NEAR(image.rgba[i + 2], 50, 3);
        ASSERT_EQ(image.rgba[i + 3], 255);
    }
}

TEST_F(TextureTest, BrokenPicturesAreRefused) {
    std::vector<uint8_t> jpeg = JpegOf(8, 8, 1, 2, 3);
    // Covers empty input, an unsupported format, a PNG that stops just after its signature, and
    // JPEGs cut early and late. The late cut is the subtle one: libjpeg only warns about a scan
    // that ends too soon and fills in the rest, so the decoder has to turn that into a failure.
    const std::vector<std::vector<uint8_t>> broken = {{},
                                                      {'G', 'I', 'F', '8', '9', 'a'},
                                                      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0},
                                                      {jpeg.begin(), jpeg.begin() + 40},
                                                      {jpeg.begin(), jpeg.end() - 30}};  // the scan cut short
    for (const auto& bytes : broken) {
        Image image;
        std::string error;
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), &image, &error));
        EXPECT_FALSE(error.empty());
    }
    // The cache reports a damaged file and a missing one the same way, with null.
    EXPECT_EQ(TextureCache::shared().addImage(Write("truncated.jpg", {jpeg.begin(), jpeg.begin() + 40})), nullptr);
    EXPECT_EQ(TextureCache::shared().addImage(dir + "/missing.png"), nullptr);
}

TEST_F(TextureTest, TheCacheLoadsAFileOnceAndForgetsItWithItsContext) {
    const std::string path = Write("a.jpg", JpegOf(4, 4, 10, 20, 30));
    Texture2D* texture = TextureCache::shared().addImage(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(TextureCache::shared().addImage(path), texture);
    EXPECT_EQ(TextureCache::shared().textureForKey(path), texture);
    EXPECT_EQ(texture->getPixelsWide(), 4);

    // Textures nothing else holds go with a purge.
    AutoreleasePool::current().drain();
    // The pool is drained first because a reference waiting there would still count as a holder of
    // the texture.
    FrameDriver::shared()->purgeCachedData();
    EXPECT_EQ(TextureCache::shared().textureForKey(path), nullptr);

    texture = TextureCache::shared().addImage(path);
    // This reference keeps the object alive past its context, so the cache must drop the entry
    // even though somebody still holds the texture.
    texture->retain();
    view.reset();
    std::string error;
    view = GLView::createHeadless(8, 8, &error);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TextureCache::shared().size(), 0u);  // its name died with the old context
    Texture2D* again = TextureCache::shared().addImage(path);
    ASSERT_NE(again, nullptr);
    // GL answers true only for a texture that exists in the current context, so the second load
    // really uploaded again.
    EXPECT_EQ(glIsTexture(again->getName()), GL_TRUE);
    texture->release();
    // The purge above created the shared driver, and this fixture's teardown does not destroy it.
    FrameDriver::destroy();
}

TEST_F(TextureTest, TexturesStartClampedAndRepeatNeedsPowerOfTwoSides) {
    // Sized for the larger picture, 6 by 4; the 4 by 4 texture needs only the first 64 of the 96
    // bytes.
    const std::vector<uint8_t> pixels(6 * 4 * 4, 255);
    Texture2D* pot = Texture2D::createWithData(pixels.data(), 4, 4, "pot");
    Texture2D* npot = Texture2D::createWithData(pixels.data(), 6, 4, "npot");
    ASSERT_TRUE(pot && npot);
    for (Texture2D* texture : {pot, npot}) {
        EXPECT_EQ(texture->appliedAddress(), (TexAddress{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}));
        glBindTexture(GL_TEXTURE_2D, texture->getName());
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);  // not GL's own default of GL_REPEAT
    }
    // The two axes differ so that mixing them up would show.
    const TexAddress repeat{GL_REPEAT, GL_MIRRORED_REPEAT};
    EXPECT_EQ(pot->supportedAddress(repeat), repeat);
    // Width 6 is not a power of two, so both axes fall back to clamping, although height 4 alone
    // would qualify. In GL ES 2.0 such a texture would be incomplete with a repeat mode.
    EXPECT_EQ(npot->supportedAddress(repeat), (TexAddress{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}));
    EXPECT_TRUE(pot->setAddress(repeat));
    // False means the wish was not applied as asked; it is still remembered apart from the mode in
    // force.
    EXPECT_FALSE(npot->setAddress(repeat));
    EXPECT_EQ(npot->requestedAddress(), repeat);
    EXPECT_EQ(npot->appliedAddress(), (TexAddress{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}));
    // Wrap modes belong to the texture that is bound, so each one is bound before it is queried.
    glBindTexture(GL_TEXTURE_2D, pot->getName());
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(wrap, GL_MIRRORED_REPEAT);
    glBindTexture(GL_TEXTURE_2D, npot->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}

}  // namespace
}  // namespace eng

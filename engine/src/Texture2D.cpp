/*
 * Owns one GL texture made from RGBA bytes, together with an optional one-bit-per-pixel mask for
 * hit tests on the CPU. The create functions end in createWithData, which uploads first and then
 * builds the mask from the size that upload stored. Wrap modes are kept twice, as requested and as
 * applied, because ES 2.0 cannot repeat every size. The context serial taken at upload decides
 * whether the destructor may still delete the GL name.
 */
#include "eng/Texture2D.h"

#include <GLES2/gl2.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "eng/FrameDriver.h"
#include "eng/GLStateCache.h"
#include "eng/GLView.h"
#include "eng/Image.h"

namespace eng {
namespace {

bool Repeats(uint32_t mode) {
    return mode == GL_REPEAT || mode == GL_MIRRORED_REPEAT;
}

}  // namespace

Texture2D* Texture2D::createWithData(const uint8_t* rgba, int width, int height, const std::string& name) {
    // Null pixels are allowed and reserve storage without content, and such a texture gets no hit
    // mask. A size of zero or less yields null.
    if (width <= 0 || height <= 0) return nullptr;
    Texture2D* texture = new Texture2D();
    texture->debugName_ = name;
    if (!texture->upload(rgba, width, height)) {
        // upload stores the GL name before it can fail, so the destructor also frees a half-made
        // texture.
        texture->release();
        return nullptr;
    }
    if (rgba) texture->keepHitMask(rgba);
    texture->autorelease();
    return texture;
}

void Texture2D::keepHitMask(const uint8_t* rgba) {
    // Without a frame driver the default mode (on, every texture) holds.
    const FrameDriver* driver = FrameDriver::existing();
    if (driver && driver->pixelPickMode == 0) return;
    if (driver && !driver->pixelPickMatchKeys.empty()) {
        bool matched = false;
        // A key matches anywhere in the name, and one match is enough.
        for (const std::string& key : driver->pixelPickMatchKeys) matched = matched || debugName_.find(key) != std::string::npos;
        if (!matched) return;
    }
    const size_t pixels = static_cast<size_t>(width_) * height_;
    // Rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2. The zero fill matters, as the
    // tail loop only sets bits.
    hitMask_.assign((pixels + 7) / 8, 0);
    // This runs for every texture made, on the GL thread: sixteen pixels at a time.
    size_t done = 0;
#ifdef __SSE2__
    for (; done + 16 <= pixels; done += 16) {
        __m128i alpha[4];
        for (int q = 0; q < 4; ++q) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + (done + 4 * q) * 4));
            alpha[q] = _mm_srli_epi32(four, 24);  // each pixel's alpha, alone in its lane
        }
        // The alphas are 0 to 255, so both saturating packs keep them unchanged and in order. The
        // sign bit that movemask collects is then exactly alpha >= 128.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(alpha[0], alpha[1]), _mm_packs_epi32(alpha[2], alpha[3]));
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(bytes));  // alpha >= 128, in pixel order
        // done is a multiple of 16, so each round fills two whole bytes: pixels 16 to 31 go to
        // bytes 2 and 3.
        hitMask_[done / 8] = static_cast<uint8_t>(bits);
        hitMask_[done / 8 + 1] = static_cast<uint8_t>(bits >> 8);
    }
#endif
    for (size_t i = done; i < pixels; ++i) {
        if (rgba[i * 4 + 3] >= 128) hitMask_[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
}

bool Texture2D::hitTest(int x, int y) const {
    // A texture without a mask is never hit, whatever its pixels are.
    if (hitMask_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // Rows follow each other without padding: at width 10, (3, 2) is pixel 23, which is bit 7 of
    // byte 2.
    const size_t i = static_cast<size_t>(y) * width_ + x;
    return (hitMask_[i / 8] >> (i % 8)) & 1u;
}

Texture2D* Texture2D::createWithImage(const Image& image, const std::string& name) {
    // Guards the read in upload and keepHitMask, which trust the size they are given.
    if (image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return nullptr;
    return createWithData(image.rgba.data(), image.width, image.height, name);
}

Texture2D* Texture2D::createEmpty(int width, int height, const std::string& name) {
    return createWithData(nullptr, width, height, name);
}

Texture2D::~Texture2D() {
    // After a context change the same number may belong to another texture, so a name from an
    // older context is left alone.
    if (name_ && contextSerial_ == GLView::contextSerial()) GLStateCache::deleteTexture(name_);
}

bool Texture2D::upload(const uint8_t* rgba, int width, int height) {
    // Errors of earlier calls are not this upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return false;
    name_ = name;
    contextSerial_ = GLView::contextSerial();
    width_ = width;
    height_ = height;
    GLStateCache::bindTexture2DN(0, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's own default is GL_REPEAT, which an NPOT texture cannot sample on ES 2.0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // setAddress skips the GL calls when applied_ already matches, so this record has to agree
    // with the texture's real state.
    requested_ = applied_ = TexAddress{};
    return glGetError() == GL_NO_ERROR;
}

TexAddress Texture2D::supportedAddress(TexAddress wanted) const {
    const bool pot = isPowerOfTwo(width_) && isPowerOfTwo(height_);
    if (pot) return wanted;
    TexAddress supported = wanted;
    // One odd side clamps both axes: 100 x 64 loses repeat on t too, although 64 is a power of
    // two.
    if (Repeats(supported.s)) supported.s = GL_CLAMP_TO_EDGE;
    if (Repeats(supported.t)) supported.t = GL_CLAMP_TO_EDGE;
    return supported;
}

void Texture2D::recordAddress(TexAddress wanted, TexAddress applied) {
    requested_ = wanted;
    applied_ = applied;
}

bool Texture2D::setAddress(TexAddress wanted) {
    const TexAddress applied = supportedAddress(wanted);
    if (applied != applied_) {
        GLStateCache::bindTexture2DN(0, name_);
        GLStateCache::activeTexture(0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(applied.s));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(applied.t));
    }
    // The wish is recorded even if it was reduced. A false result tells the caller that the
    // texture clamps where repeat was asked for.
    recordAddress(wanted, applied);
    return applied == wanted;
}

// The value serves both directions, and GL takes only GL_NEAREST or GL_LINEAR for magnification,
// so mipmap filters do not fit here.
void Texture2D::setFilter(uint32_t filter) {
    GLStateCache::bindTexture2DN(0, name_);
    GLStateCache::activeTexture(0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
}

}  // namespace eng

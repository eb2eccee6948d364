#include "eng/Texture2D.h"

#include <GLES2/gl2.h>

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
    if (width <= 0 || height <= 0) return nullptr;
    Texture2D* texture = new Texture2D();
    texture->debugName_ = name;
    if (!texture->upload(rgba, width, height)) {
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
        for (const std::string& key : driver->pixelPickMatchKeys) matched = matched || debugName_.find(key) != std::string::npos;
        if (!matched) return;
    }
    const size_t pixels = static_cast<size_t>(width_) * height_;
    hitMask_.assign((pixels + 7) / 8, 0);
    for (size_t i = 0; i < pixels; ++i) {
        if (rgba[i * 4 + 3] >= 128) hitMask_[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
}

bool Texture2D::hitTest(int x, int y) const {
    if (hitMask_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const size_t i = static_cast<size_t>(y) * width_ + x;
    return (hitMask_[i / 8] >> (i % 8)) & 1u;
}

Texture2D* Texture2D::createWithImage(const Image& image, const std::string& name) {
    if (image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return nullptr;
    return createWithData(image.rgba.data(), image.width, image.height, name);
}

Texture2D* Texture2D::createEmpty(int width, int height, const std::string& name) {
    return createWithData(nullptr, width, height, name);
}

Texture2D::~Texture2D() {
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
    requested_ = applied_ = TexAddress{};
    return glGetError() == GL_NO_ERROR;
}

TexAddress Texture2D::supportedAddress(TexAddress wanted) const {
    const bool pot = isPowerOfTwo(width_) && isPowerOfTwo(height_);
    if (pot) return wanted;
    TexAddress supported = wanted;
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
    recordAddress(wanted, applied);
    return applied == wanted;
}

void Texture2D::setFilter(uint32_t filter) {
    GLStateCache::bindTexture2DN(0, name_);
    GLStateCache::activeTexture(0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
}

}  // namespace eng

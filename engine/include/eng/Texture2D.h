#pragma once
// A GL texture: straight (not premultiplied) RGBA8, linear filtering, clamped
// to the edge on both axes until asked otherwise. It records its wrap modes,
// because GL keeps them per texture object, not per draw.
#include <cstdint>
#include <string>
#include <vector>

#include "eng/DrawTypes.h"
#include "eng/Geometry.h"
#include "eng/Ref.h"

namespace eng {

struct Image;

class Texture2D : public Ref {
public:
    // Uploads rgba (width x height, top row first); autoreleased, null when the
    // size is 0 or GL refuses. name labels the texture in log lines.
    static Texture2D* createWithData(const uint8_t* rgba, int width, int height, const std::string& name);
    static Texture2D* createWithImage(const Image& image, const std::string& name);
    // An uninitialised texture to render into.
    static Texture2D* createEmpty(int width, int height, const std::string& name);
    ~Texture2D() override;
    const char* ScriptTypeName() const override { return "Texture2D"; }

    // The GL texture name.
    unsigned getName() const { return name_; }
    unsigned getSgTextureHandle() const { return name_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size{static_cast<float>(width_), static_cast<float>(height_)}; }
    const std::string& getDebugName() const { return debugName_; }
    bool hasPremultipliedAlpha() const { return false; }

    // The wrap modes last asked for, and those GL has (differ on a refused axis).
    TexAddress requestedAddress() const { return requested_; }
    TexAddress appliedAddress() const { return applied_; }
    // What GL ES 2.0 can sample: GL_REPEAT and GL_MIRRORED_REPEAT on an axis of
    // a texture whose width or height is not a power of two become clamp-to-edge.
    TexAddress supportedAddress(TexAddress wanted) const;
    // Records that wanted was asked for and applied was set in GL.
    void recordAddress(TexAddress wanted, TexAddress applied);
    // Sets the wrap modes in GL (binding the texture on unit 0); false when an
    // axis was refused as above.
    bool setAddress(TexAddress wanted);
    // GL_NEAREST or GL_LINEAR for both filters.
    void setFilter(uint32_t filter);

    static bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

    // Pixel picking: a texture made from pixels while the frame driver's
    // pixelPickMode is on (and, with pixelPickMatchKeys, whose name holds one
    // of the keys) keeps one bit per texel, set where alpha is at least 128.
    bool hasHitMask() const { return !hitMask_.empty(); }
    // Whether texel (x, y), counted from the top-left, is opaque; false outside or without a mask.
    bool hitTest(int x, int y) const;

private:
    Texture2D() = default;
    bool upload(const uint8_t* rgba, int width, int height);
    void keepHitMask(const uint8_t* rgba);

    unsigned name_ = 0;
    uint64_t contextSerial_ = 0;
    int width_ = 0, height_ = 0;
    std::string debugName_;
    TexAddress requested_, applied_;
    std::vector<uint8_t> hitMask_;
};

}  // namespace eng

#pragma once
// The decoders behind DecodeImage, one per format. Each checks the picture's
// size against kMaxImageSide before it allocates pixels.
#include <cstddef>
#include <cstdint>
#include <string>

#include "eng/Image.h"

namespace eng {

bool DecodePng(const uint8_t* bytes, size_t length, Image* image, std::string* error);
bool DecodeJpeg(const uint8_t* bytes, size_t length, Image* image, std::string* error);
bool DecodeTiff(const uint8_t* bytes, size_t length, Image* image, std::string* error);
bool DecodeTga(const uint8_t* bytes, size_t length, Image* image, std::string* error);

// Empty or over the limit on either side.
inline bool BadImageSize(uint64_t width, uint64_t height) {
    return width == 0 || height == 0 || width > static_cast<uint64_t>(kMaxImageSide) ||
           height > static_cast<uint64_t>(kMaxImageSide);
}
std::string ImageSizeError(const char* format, uint64_t width, uint64_t height);

}  // namespace eng

#pragma once
// Decoded pictures: PNG (libpng), JPEG (libjpeg), TIFF (libtiff) and TGA (our
// own reader; types 1, 2, 3 and 10) into straight RGBA8, recognised by their
// content whatever the file is called.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first, alpha not premultiplied
};

// A picture wider or higher than this is refused from its header, before any
// pixel is allocated.
constexpr int kMaxImageSide = 8192;

enum class ImageFormat { Unknown, Png, Jpeg, Tiff, Tga };

// By content: 0xFF 0xD8 starts a JPEG, then the PNG signature, a little- or
// big-endian TIFF header, the TGA 2.0 footer in the last 18 bytes or a TGA
// header of type 1, 2, 3 or 10. Fewer than 8 bytes are never recognised.
ImageFormat DetectImageFormat(const uint8_t* bytes, size_t length);
// "png", "jpg", "tiff", "tga"; "" for Unknown.
const char* ImageFormatExtension(ImageFormat format);

// Decodes any of the four formats. False with *error set when the bytes are
// none of them, are broken, or the picture is empty or over the size limit.
bool DecodeImage(const uint8_t* bytes, size_t length, Image* image, std::string* error);
// Replaces colour's alpha by the alpha picture's intensity:
// round(0.299 R + 0.587 G + 0.114 B), which is the grey value of a grey picture.
// False (colour unchanged) when the two differ in size.
bool MergeAlpha(Image* colour, const Image& alpha, std::string* error);
// A colour picture and its alpha picture decoded and merged into one.
bool DecodeImageWithAlpha(const uint8_t* colour, size_t colourLength, const uint8_t* alpha, size_t alphaLength,
                          Image* image, std::string* error);
// Reads a file through FileUtils (absolute, or relative to the assets) and decodes it.
bool LoadImageFile(const std::string& path, Image* image, std::string* error);

}  // namespace eng

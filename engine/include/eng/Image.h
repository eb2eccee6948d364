#pragma once
// Decoded pictures: PNG (libpng) and JPEG (libjpeg) into straight RGBA8.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first, alpha not premultiplied
};

// Decodes PNG or JPEG bytes, told apart by their signature. False with *error set
// when the bytes are neither or are broken.
bool DecodeImage(const uint8_t* bytes, size_t length, Image* image, std::string* error);
// Reads a file through FileUtils (absolute, or relative to the assets) and decodes it.
bool LoadImageFile(const std::string& path, Image* image, std::string* error);

}  // namespace eng

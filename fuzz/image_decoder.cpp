// Feeds hostile bytes to the picture decoder (PNG, JPEG, TIFF and TGA, told
// apart by their content) and checks that an accepted picture holds exactly
// its pixels. Input starting with "PAIR" and a two-byte length is split into a
// colour picture of that length and an alpha picture, decoded and merged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eng/Image.h"

namespace {

void CheckWhole(const eng::Image& image) {
    if (image.width <= 0 || image.height <= 0 || image.width > eng::kMaxImageSide ||
        image.height > eng::kMaxImageSide ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Image image;
    std::string error;
    if (size >= 6 && std::memcmp(data, "PAIR", 4) == 0) {
        const size_t split = std::min<size_t>(size - 6, static_cast<size_t>(data[4]) | (static_cast<size_t>(data[5]) << 8));
        const uint8_t* colour = data + 6;
        if (!eng::DecodeImageWithAlpha(colour, split, colour + split, size - 6 - split, &image, &error)) return 0;
        CheckWhole(image);
        return 0;
    }
    if (!eng::DecodeImage(data, size, &image, &error)) return 0;
    CheckWhole(image);
    return 0;
}

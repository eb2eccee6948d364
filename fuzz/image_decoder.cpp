// Feeds hostile bytes to the picture decoder (PNG and JPEG, told apart by their
// signature) and checks that an accepted picture holds exactly its pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "eng/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Image image;
    std::string error;
    if (!eng::DecodeImage(data, size, &image, &error)) return 0;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        std::abort();
    return 0;
}

// PNG output of frames (screenshots, tests).
#include <png.h>

#include "eng/GLView.h"

namespace eng {

// Writes rows top first, four bytes per pixel. A buffer shorter than width * 4 * height is refused
// before libpng would read past its end: 10 by 10 needs 400 bytes. Surplus bytes are ignored.
bool SavePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (rgba.size() < rowBytes * static_cast<size_t>(height)) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(),
                                                 static_cast<png_int_32>(rowBytes), nullptr) != 0;
    png_image_free(&image);
    return written;
}

}  // namespace eng

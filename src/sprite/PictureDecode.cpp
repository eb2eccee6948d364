/*
 * Decodes pictures, merges a separate alpha picture into the colour one, and recognises formats
 * from content. DecodeWithAlpha fills *out with the colour picture before it tries the alpha, so a
 * false result can leave an unmerged picture there.
 */
#include "sprite/PictureDecode.h"

#include <cstring>

bool MergeAlpha(eng::Image* colour, const eng::Image& alpha) {
    // Equal sizes let one pixel count drive both pointers.
    if (colour->width != alpha.width || colour->height != alpha.height) return false;
    const size_t pixels = static_cast<size_t>(colour->width) * static_cast<size_t>(colour->height);
    uint8_t* out = colour->rgba.data();
    const uint8_t* in = alpha.rgba.data();
    // The weights add up to 1000 and the 500 rounds to nearest: white gives 255, pure red (76245 +
    // 500) / 1000 = 76. The alpha picture's own alpha is not read.
    for (size_t i = 0; i < pixels; ++i, out += 4, in += 4)
        out[3] = static_cast<uint8_t>((299u * in[0] + 587u * in[1] + 114u * in[2] + 500u) / 1000u);
    return true;
}

bool DecodeWithAlpha(const uint8_t* colour, size_t colourLen, const uint8_t* alpha, size_t alphaLen,
                     eng::Image* out, std::string* error) {
    if (!eng::DecodeImage(colour, colourLen, out, error)) return false;
    eng::Image mask;
    if (!eng::DecodeImage(alpha, alphaLen, &mask, error)) {
        *error = "alpha picture: " + *error;
        return false;
    }
    if (!MergeAlpha(out, mask)) {
        *error = "colour and alpha pictures differ in size";
        return false;
    }
    return true;
}

std::string PictureFormat(const uint8_t* bytes, size_t length) {
    if (!bytes || length < 8) return "";
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) return "jpg";
    if (std::memcmp(bytes, kPng, 8) == 0) return "png";
    if ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
        (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42))
        return "tiff";
    // TGA has no leading signature, so its footer is tried first and the image type byte, the
    // weakest evidence, last.
    if (length >= 18 && std::memcmp(bytes + length - 18, "TRUEVISION-XFILE.", 17) == 0) return "tga";
    const uint8_t type = length >= 18 ? bytes[2] : 0;
    if (length >= 18 && (type == 1 || type == 2 || type == 3 || type == 10)) return "tga";
    return "";
}

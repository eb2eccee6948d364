#pragma once
// Pictures of packed sprites: a colour picture with an optional alpha picture
// whose intensity replaces its alpha, and the format of stored picture bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "eng/Image.h"

// Decodes colour and alpha and merges them: the alpha becomes
// round(0.299 R + 0.587 G + 0.114 B) of the alpha picture. Pictures of
// different sizes fail.
bool DecodeWithAlpha(const uint8_t* colour, size_t colourLen, const uint8_t* alpha, size_t alphaLen,
                     eng::Image* out, std::string* error);
// Replaces colour's alpha with alpha's intensity; false when the sizes differ.
bool MergeAlpha(eng::Image* colour, const eng::Image& alpha);
// "jpg", "png", "tiff" or "tga" by content; "" when the bytes are none of them.
std::string PictureFormat(const uint8_t* bytes, size_t length);

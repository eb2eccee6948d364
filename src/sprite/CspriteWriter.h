#pragma once
// Writes a packed sprite file: the 141-byte header, image records, animation
// records, frame records (each animation's frames in order), alias records,
// hit groups, then the data area (each picture's colour bytes, then its alpha
// bytes). Fields the reader ignores are zero, so equal input gives equal bytes.
#include <cstdint>
#include <vector>

#include "sprite/CspriteFile.h"

namespace csprite {

struct PictureBytes {
    std::vector<uint8_t> colour;
    std::vector<uint8_t> alpha;  // empty: no alpha picture
};

// file's animations, aliases, hits and scale are written as given (the
// offsets and first-frame fields are computed); pictures has one entry per image.
std::vector<uint8_t> Write(const File& file, const std::vector<PictureBytes>& pictures);

}  // namespace csprite

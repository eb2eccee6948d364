// TGA: colour-mapped (type 1), true-colour (2), grey (3) and run-length
// true-colour (10) pictures of 8 to 32 bits, with either origin. Every read is
// checked against the bytes there are.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ImageCodecs.h"

namespace eng {
namespace {

// Decodes a TGA file held in memory. DecodeTga checks the header fields against each other, then
// moves a Reader past the id and the colour map to the pixels. Plain and run-length data both pass
// through one conversion to RGBA into a buffer in stored order, and a last pass flips rows and
// columns into top-down, left-to-right order. The caller's image is assigned at the very end, so a
// failure leaves it untouched.
constexpr size_t kHeaderBytes = 18;

// Not an image of the file bytes, since the compiler may pad it; ReadHeader fills it field by
// field.
struct Header {
    uint8_t idLength, colourMapType, type;
    uint16_t mapFirst, mapLength;
    uint8_t mapEntryBits;
    uint16_t width, height;
    uint8_t depth, descriptor;
};

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The values follow the declaration order of Header, so the two must change together. Bytes 8 to
// 11 are skipped, and the caller must have checked that 18 bytes exist.
Header ReadHeader(const uint8_t* p) {
    return Header{p[0], p[1], p[2], Le16(p + 3), Le16(p + 5), p[7], Le16(p + 12), Le16(p + 14), p[16], p[17]};
}

// One stored pixel (or map entry) of the given bits to RGBA; little-endian BGR(A).
void ToRgba(const uint8_t* in, int bits, bool alphaBit, uint8_t* out) {
    switch (bits) {
        case 8:
            out[0] = out[1] = out[2] = in[0];
            out[3] = 255;
            break;
        case 15:
        case 16: {
            const unsigned word = Le16(in);
            // Repeats the top bits in the low ones so that the full range is reached: 31 becomes
            // 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
            auto widen = [](unsigned five) { return static_cast<uint8_t>((five << 3) | (five >> 2)); };
            out[0] = widen((word >> 10) & 0x1F);
            out[1] = widen((word >> 5) & 0x1F);
            out[2] = widen(word & 0x1F);
            // The top bit counts as alpha just for 16-bit values in pictures that declare alpha
            // bits; otherwise the pixel is opaque.
            out[3] = bits == 16 && alphaBit ? ((word & 0x8000) ? 255 : 0) : 255;
            break;
        }
        case 24:
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
            break;
        // Any other size lands here and reads four bytes, so a new depth admitted by DecodeTga
        // needs its own case.
        default:  // 32
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
            break;
    }
}

// Rounds up to whole bytes: 15 bits give 22 / 8 = 2.
int BytesOf(int bits) {
    return (bits + 7) / 8;
}

// A forward cursor that keeps at_ <= length_, which the constructor expects of its arguments.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t length, size_t at) : bytes_(bytes), length_(length), at_(at) {}
    // The next count bytes, or null when there are not that many.
    const uint8_t* take(size_t count) {
        // Comparing with the remainder avoids an overflow in at_ + count. A refused request leaves
        // the cursor where it was.
        if (count > length_ - at_) return nullptr;
        const uint8_t* p = bytes_ + at_;
        at_ += count;
        return p;
    }
    size_t left() const { return length_ - at_; }

private:
    const uint8_t* bytes_;
    size_t length_, at_;
};

bool Fail(std::string* error, const char* why) {
    *error = std::string("broken TGA: ") + why;
    return false;
}

}  // namespace

bool DecodeTga(const uint8_t* bytes, size_t length, Image* image, std::string* error) {
    if (length < kHeaderBytes) return Fail(error, "shorter than its header");
    const Header h = ReadHeader(bytes);
    const bool mapped = h.type == 1, grey = h.type == 3, runs = h.type == 10;
    if (h.type != 1 && h.type != 2 && h.type != 3 && h.type != 10) return Fail(error, "unsupported image type");
    if (BadImageSize(h.width, h.height)) {
        *error = ImageSizeError("TGA", h.width, h.height);
        return false;
    }
    // The low four bits of the descriptor give the number of alpha bits; zero means that a stored
    // fourth byte or top bit of a pixel is not alpha.
    const int alphaBits = h.descriptor & 0x0F;
    if (mapped) {
        if (h.colourMapType != 1 || (h.depth != 8 && h.depth != 16)) return Fail(error, "bad colour map");
        if (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32)
            return Fail(error, "bad colour map entry size");
    } else if (grey) {
        if (h.depth != 8 && h.depth != 16) return Fail(error, "bad grey depth");
    } else if (h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32) {
        return Fail(error, "bad pixel depth");
    }

    Reader reader(bytes, length, kHeaderBytes);
    if (!reader.take(h.idLength)) return Fail(error, "cut short in its id");
    // The colour map, as RGBA; a map of a picture that is not colour-mapped is skipped.
    std::vector<uint8_t> map;
    // The map has to be stepped over even when the pixels do not use it, or the reader would stand
    // at the wrong place for them.
    if (h.colourMapType == 1) {
        const int entryBytes = BytesOf(h.mapEntryBits);
        const uint8_t* entries = reader.take(static_cast<size_t>(h.mapLength) * entryBytes);
        if (!entries) return Fail(error, "cut short in its colour map");
        if (mapped) {
            map.resize(static_cast<size_t>(h.mapLength) * 4);
            for (size_t i = 0; i < h.mapLength; ++i) {
                ToRgba(entries + i * entryBytes, h.mapEntryBits, alphaBits > 0, map.data() + i * 4);
            }
        }
    }

    const int pixelBytes = BytesOf(h.depth);
    const size_t pixels = static_cast<size_t>(h.width) * h.height;
    // Even the best run packs 128 pixels into 1 + pixelBytes bytes: fewer bytes cannot hold the picture.
    const size_t least = runs ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    // Runs before the pixel buffers are allocated, so a tiny file cannot claim a huge picture. 300
    // run-length pixels of 24 bits need at least 3 * (1 + 3) = 12 bytes. For plain data the
    // minimum is exact, so the later take of all pixels succeeds.
    if (reader.left() < least) return Fail(error, "cut short in its pixels");

    std::vector<uint8_t> stored(pixels * 4);  // in stored order
    auto convert = [&](const uint8_t* in, uint8_t* out) -> bool {
        if (mapped) {
            const unsigned index = h.depth == 8 ? in[0] : Le16(in);
            // The first test guards the unsigned subtraction in the second against wrapping. With
            // mapFirst 16 and mapLength 4, the indexes 16 to 19 are valid.
            if (index < h.mapFirst || index - h.mapFirst >= h.mapLength) return false;
            const uint8_t* entry = map.data() + static_cast<size_t>(index - h.mapFirst) * 4;
            for (int c = 0; c < 4; ++c) out[c] = entry[c];
        } else if (grey) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = h.depth == 16 ? in[1] : 255;
        } else {
            ToRgba(in, h.depth, alphaBits > 0, out);
            if (h.depth == 32 && alphaBits == 0) out[3] = 255;  // the fourth byte is not alpha
        }
        return true;
    };
    if (runs) {
        size_t done = 0;
        while (done < pixels) {
            const uint8_t* packet = reader.take(1);
            if (!packet) return Fail(error, "cut short in a run");
            // The low seven bits hold the count less one, so 0x83 is a run of 4 pixels and 0x03 is
            // 4 separate pixels. Cutting the count to the pixels still missing keeps writes inside
            // stored when the last packet is too long.
            const size_t count = std::min(static_cast<size_t>((packet[0] & 0x7F) + 1), pixels - done);
            if (packet[0] & 0x80) {
                // A run stores one pixel, which is converted once and then copied count times.
                const uint8_t* in = reader.take(pixelBytes);
                if (!in) return Fail(error, "cut short in a run");
                uint8_t rgba[4];
                if (!convert(in, rgba)) return Fail(error, "colour index outside the map");
                for (size_t i = 0; i < count; ++i, ++done) {
                    for (int c = 0; c < 4; ++c) stored[done * 4 + c] = rgba[c];
                }
            } else {
                const uint8_t* in = reader.take(count * pixelBytes);
                if (!in) return Fail(error, "cut short in a run");
                for (size_t i = 0; i < count; ++i, ++done) {
                    if (!convert(in + i * pixelBytes, stored.data() + done * 4))
                        return Fail(error, "colour index outside the map");
                }
            }
        }
    } else {
        const uint8_t* in = reader.take(pixels * pixelBytes);
        for (size_t i = 0; i < pixels; ++i) {
            if (!convert(in + i * pixelBytes, stored.data() + i * 4)) return Fail(error, "colour index outside the map");
        }
    }

    // Rows are stored bottom-up unless the descriptor says top-down; columns
    // left to right unless it says right to left.
    const bool topDown = (h.descriptor & 0x20) != 0, rightToLeft = (h.descriptor & 0x10) != 0;
    Image decoded;
    decoded.width = h.width;
    decoded.height = h.height;
    decoded.rgba.resize(pixels * 4);
    for (size_t y = 0; y < h.height; ++y) {
        // With a height of 3 and bottom-up storage, output row 0 comes from stored row 2.
        const size_t from = topDown ? y : h.height - 1 - y;
        for (size_t x = 0; x < h.width; ++x) {
            const size_t fromX = rightToLeft ? h.width - 1 - x : x;
            const uint8_t* in = stored.data() + (from * h.width + fromX) * 4;
            uint8_t* out = decoded.rgba.data() + (y * h.width + x) * 4;
            for (int c = 0; c < 4; ++c) out[c] = in[c];
        }
    }
    *image = std::move(decoded);
    return true;
}

}  // namespace eng

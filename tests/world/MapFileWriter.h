/*
 * Builds map files in memory for the tests, well-formed or deliberately broken. A PayloadWriter
 * appends little-endian fields to one growing byte vector, and its record methods are chains of
 * the primitive ones, so the order of calls is the order in the file. MapFileBytes then compresses
 * the finished payload and puts the header in front. Neither checks that counts, sizes or strings
 * agree; that is left to the caller.
 */
#pragma once
// Writes map files field by field from the format's tables, independently of
// maptool, so the reader is checked against two writers.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace maptest {

class PayloadWriter {
public:
    // Negative values keep their two's complement bits: -1 is written as four 0xFF bytes.
    PayloadWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    PayloadWriter& u32(uint32_t v) {
        // Low byte first whatever the host's byte order: 256 becomes 00 01 00 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    PayloadWriter& u16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    PayloadWriter& f32(float v) {
        uint32_t bits;
        // Copies the bit pattern; a cast to uint32_t would convert the value and lose the
        // fraction.
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    PayloadWriter& str(const std::string& s) {
        // A byte count and then the characters, with no terminator; an empty string is four zero
        // bytes.
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The scene record with the counts given.
    PayloadWriter& scene(int32_t t, const std::string& prefix, int32_t h, int32_t w, int32_t sprites, int32_t particles,
                         int32_t zoneSize, int32_t waters, int32_t grids, const std::string& brushes) {
        // Height goes before width, here and in the minimap record. The literal zeros are fields
        // that these tests leave unset.
        i32(t).str(prefix).i32(h).i32(w).i32(0).i32(0).i32(0).i32(sprites).i32(particles).i32(zoneSize).i32(0);
        return i32(waters).i32(grids).str(brushes);
    }
    PayloadWriter& miniAndBackground(int32_t mh, int32_t mw, const std::string& res, const std::string& bg) {
        i32(mh).i32(mw).str(res).str(bg);
        return i32(0).i32(0).f32(0).i32(0).i32(0).i32(0).i32(0);
    }
    PayloadWriter& grid(uint16_t x, uint16_t y, std::vector<uint16_t> layers, uint32_t flags) {
        // A grid record has exactly four layer slots: {1, 2} is written as 1, 2, 0, 0, and a fifth
        // layer would be dropped. The vector is a copy, so the caller's stays as it was.
        layers.resize(4, 0);
        u16(x).u16(y);
        for (uint16_t l : layers) u16(l);
        return u32(flags);
    }
    PayloadWriter& tile(int32_t type, const std::string& res, int32_t layer, int32_t px, int32_t py, int32_t x0,
                        int32_t y0, int32_t x1, int32_t y1, int32_t rotation = 0, float sx = 1, float sy = 1,
                        int32_t show = 1) {
        // Sprites and particles share this layout; the counts in the scene record tell them apart.
        i32(type).str(res).i32(layer).i32(px).i32(py).i32(x0).i32(y0).i32(x1).i32(y1).i32(rotation);
        return f32(sx).f32(sy).i32(show);
    }
    PayloadWriter& water(const std::string& name, float param, const std::string& cells, float speed) {
        return str(name).f32(param).str(cells).f32(speed);
    }
    PayloadWriter& raw(const std::vector<uint8_t>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// The whole file: magic, version, declared size (the payload's unless given), zlib stream.
inline std::vector<uint8_t> MapFileBytes(const std::vector<uint8_t>& payload, const char* magic = "PAMS",
                                         uint32_t version = 11, int64_t declared = -1) {
    std::vector<uint8_t> file(magic, magic + 4);
    PayloadWriter head;
    // A 64-bit parameter leaves -1 free to mean "use the real size" while every 32-bit size can
    // still be declared.
    head.u32(version).u32(declared < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(declared));
    file.insert(file.end(), head.bytes.begin(), head.bytes.end());
    // compressBound gives the worst case. compress2 then sets length to the bytes written, and
    // only those are appended.
    uLongf length = compressBound(static_cast<uLong>(payload.size()));
    std::vector<uint8_t> stream(length);
    compress2(stream.data(), &length, payload.data(), static_cast<uLong>(payload.size()), 9);
    file.insert(file.end(), stream.begin(), stream.begin() + static_cast<long>(length));
    return file;
}

}  // namespace maptest

#pragma once
// The version list file (".wvf"): an 80-byte header, then count records of three
// path hashes and a version, then, when has_names is set, one 256-byte
// zero-padded path per record. All integers little-endian.
#include <cstddef>
#include <cstdint>

namespace wvf {

constexpr size_t kMagicSize = 72;      // "WVF" and its zero; the rest is not read
constexpr size_t kCountOffset = 72;    // int32 count
constexpr size_t kNamesOffset = 76;    // int32 has_names, non-zero when names follow
constexpr size_t kHeaderSize = 80;
constexpr size_t kRecordSize = 16;     // uint32 hash0, hash1, hash2, int32 version
constexpr size_t kNameSize = 256;
constexpr char kMagic[4] = {'W', 'V', 'F', '\0'};

// Bytes a list of count records needs; 0 when count is negative.
constexpr uint64_t RequiredSize(int32_t count, bool hasNames) {
    if (count < 0) return 0;
    return kHeaderSize + uint64_t(count) * (kRecordSize + (hasNames ? kNameSize : 0));
}

inline uint32_t ReadU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void WriteU32(unsigned char* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

}  // namespace wvf

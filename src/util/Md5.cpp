#include "util/Md5.h"

#include <cstring>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::string Hex(const uint8_t digest[16], const char* digits) {
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    return out;
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

namespace {

// One step of round r (0-3) for message word k, constant index i and shift s.
// Unrolled through templates so every index, constant and shift is a literal.
template <int Round>
inline uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) {
    if constexpr (Round == 0) return d ^ (b & (c ^ d));  // (b & c) | (~b & d)
    if constexpr (Round == 1) return c ^ (d & (b ^ c));  // (d & b) | (~d & c)
    if constexpr (Round == 2) return b ^ c ^ d;
    return c ^ (b | ~d);
}

template <int I>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint32_t* m) {
    constexpr int round = I / 16;
    constexpr int word = round == 0 ? I : round == 1 ? (5 * I + 1) % 16 : round == 2 ? (3 * I + 5) % 16 : (7 * I) % 16;
    a = b + RotateLeft(a + Mix<round>(b, c, d) + kSine[I] + m[word], kShift[I]);
}

// Sixteen steps from I on; the four state words rotate their roles each step.
template <int I>
inline void Steps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* m) {
    if constexpr (I < 64) {
        Step<I>(a, b, c, d, m);
        Step<I + 1>(d, a, b, c, m);
        Step<I + 2>(c, d, a, b, m);
        Step<I + 3>(b, c, d, a, m);
        Steps<I + 4>(a, b, c, d, m);
    }
}

}  // namespace

void Md5::Transform(const uint8_t block[64]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    Steps<0>(a, b, c, d, m);
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::Update(const void* data, size_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    bitCount_ += uint64_t(length) * 8;
    if (length == 0) return;
    if (buffered_ != 0) {
        size_t take = 64 - buffered_;
        if (take > length) take = length;
        std::memcpy(buffer_ + buffered_, bytes, take);
        buffered_ += take;
        bytes += take;
        length -= take;
        if (buffered_ < 64) return;
        Transform(buffer_);
        buffered_ = 0;
    }
    // Whole blocks straight from the caller's bytes.
    for (; length >= 64; bytes += 64, length -= 64) Transform(bytes);
    if (length != 0) std::memcpy(buffer_, bytes, length);
    buffered_ = length;
}

void Md5::Final(uint8_t digest[16]) {
    uint64_t bits = bitCount_;
    static const uint8_t kPad[64] = {0x80};
    size_t padLength = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
    Update(kPad, padLength);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) lengthBytes[i] = uint8_t(bits >> (8 * i));
    Update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(state_[i] >> (8 * j));
    }
}

std::string Md5HexUpperWithNul(std::string_view text) {
    Md5 md5;
    md5.Update(text.data(), text.size());
    const char nul = 0;
    md5.Update(&nul, 1);
    uint8_t digest[16];
    md5.Final(digest);
    return Hex(digest, "0123456789ABCDEF");
}

std::string Md5HexLower(std::string_view bytes) {
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    uint8_t digest[16];
    md5.Final(digest);
    return Hex(digest, "0123456789abcdef");
}

/*
 * Computes the table, hash and cipher that the resource hashing and encryption classes call. Hash
 * and cipher read rows of 256 words from one constant table and keep their running state in local
 * variables, so calls on separate buffers can run on several threads. The cipher chains: each
 * plain word feeds the key for the next one, so deciphering has to start at the first word with
 * the same key and row.
 */
#include "resource/MpqCrypt.h"

#include <cstring>

namespace mpq {
namespace {

struct Table {
    uint32_t words[kTableSize];
    Table() {
        uint32_t seed = 0x00100001;
        for (uint32_t i = 0; i < 256; ++i) {
            for (uint32_t j = 0; j < 5; ++j) {
                // One seed runs through all rows, so the loop order matters: words 0, 256, 512,
                // 768 and 1024 come first. The first two steps give 0x2555C6 and 0x1036E2, which
                // make words[0] 0x55C636E2.
                seed = (seed * 125 + 3) % 0x2AAAAB;
                uint32_t hi = seed & 0xFFFF;
                seed = (seed * 125 + 3) % 0x2AAAAB;
                uint32_t lo = seed & 0xFFFF;
                words[i + 256 * j] = (hi << 16) | lo;
            }
        }
    }
};

// Building the word from bytes gives the same result on either byte order and needs no alignment.
inline uint32_t LoadWord(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreWord(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t NextSeed1(uint32_t seed1) { return ((~seed1 << 0x15) + 0x11111111) | (seed1 >> 0x0B); }

}  // namespace

const uint32_t* CryptTable() {
    static const Table table;  // thread-safe one-time construction
    return table.words;
}

uint32_t Hash(uint32_t type, const unsigned char* data, size_t len, bool upper_case) {
    const uint32_t* table = CryptTable() + (type % 5) * 256;
    uint32_t h1 = 0x7FED7FED;
    uint32_t h2 = 0xEEEEEEEE;
    for (size_t i = 0; i < len; ++i) {
        uint32_t c = data[i];
        if (upper_case && c >= 'a' && c <= 'z') c -= 'a' - 'A';
        h1 = table[c] ^ (h1 + h2);
        // h2 takes in the new h1, so this line has to follow the one above.
        h2 = c + h1 + h2 + (h2 << 5) + 3;
    }
    return h1;
}

void Encrypt(unsigned char* data, size_t len, uint32_t key, uint32_t offset) {
    const uint32_t* row = CryptTable() + offset;
    uint32_t seed1 = key;
    uint32_t seed2 = 0xEEEEEEEE;
    for (size_t i = 0; i + 4 <= len; i += 4) {
        seed2 += row[seed1 & 0xFF];
        // plain is read before the store overwrites it, because seed2 needs it below.
        uint32_t plain = LoadWord(data + i);
        StoreWord(data + i, plain ^ (seed1 + seed2));
        seed1 = NextSeed1(seed1);
        seed2 = plain + seed2 + (seed2 << 5) + 3;
    }
}

void DecryptCopy(const unsigned char* src, unsigned char* dst, size_t len, uint32_t key, uint32_t offset) {
    const uint32_t* row = CryptTable() + offset;
    uint32_t seed1 = key;
    uint32_t seed2 = 0xEEEEEEEE;
    size_t i = 0;
    for (; i + 4 <= len; i += 4) {
        seed2 += row[seed1 & 0xFF];
        uint32_t plain = LoadWord(src + i) ^ (seed1 + seed2);
        StoreWord(dst + i, plain);
        seed1 = NextSeed1(seed1);
        seed2 = plain + seed2 + (seed2 << 5) + 3;
    }
    // memcpy must not get overlapping buffers, and in place the tail is already there.
    if (i < len && src != dst) std::memcpy(dst + i, src + i, len - i);
}

void Decrypt(unsigned char* data, size_t len, uint32_t key, uint32_t offset) {
    DecryptCopy(data, data, len, key, offset);
}

}  // namespace mpq

/*
 * Checks the hash, cipher and MD5 helpers against fixed vectors, and checks CryptoTool and
 * DataEncrypt against each other where both offer the same operation. Expected hashes are
 * constants, the first crypt table word is recomputed by hand, and the ciphers run forward and
 * back over short buffers. Data encrypted through one class is also decrypted through the other,
 * so the two have to stay compatible. The MD5 test also runs the md5sum command over a temporary
 * file, so it needs a shell, that tool and a writable /tmp.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "resource/CryptoTool.h"
#include "resource/DataEncrypt.h"
#include "util/Md5.h"

namespace {

std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

TEST(Crypto, ArchiveHashVectors) {
    EXPECT_EQ(CryptoTool::HashString(3, "(hash table)"), 0xC3AF3770u);
    EXPECT_EQ(CryptoTool::HashString(3, "(block table)"), 0xEC83B3A3u);
    EXPECT_EQ(CryptoTool::HashString(3, "(HASH TABLE)"), 0xC3AF3770u);
    EXPECT_EQ(CryptoTool::HashRawStr(3, "(hash table)"), 0x4E63E659u);
    // HashString means different things in the two classes: CryptoTool folds case, while
    // DataEncrypt gives the same value as HashRawStr. Swapping one class for the other would
    // change stored hashes.
    EXPECT_EQ(DataEncrypt::HashString(3, "(hash table)"), 0x4E63E659u);
    EXPECT_EQ(DataEncrypt::HashRawStr(3, "(hash table)"), 0x4E63E659u);
    EXPECT_EQ(DataEncrypt::HashData(3, "(hash table)", 12), 0x4E63E659u);
}

TEST(Crypto, TableIsBuiltTheSameByEveryFamily) {
    DataEncrypt::InitCryptTable();
    CryptoTool::InitCryptTable();
    EXPECT_EQ(DataEncrypt::GetCryptTable(), CryptoTool::GetCryptTable());
    // First word: seed 0x00100001 stepped twice.
    uint32_t seed = 0x00100001;
    seed = (seed * 125 + 3) % 0x2AAAAB;
    // The first step gives 2446790 (0x2555C6), whose low half 0x55C6 becomes the high half of the
    // word. The second gives 1062626 (0x1036E2), so the word is 0x55C636E2.
    uint32_t hi = seed & 0xFFFF;
    seed = (seed * 125 + 3) % 0x2AAAAB;
    EXPECT_EQ(DataEncrypt::GetCryptTable()[0], (hi << 16) | (seed & 0xFFFF));
}

TEST(Crypto, HashDataForStringStopsAtTheZeroUnit) {
    const char narrow[] = "scripts/main.lua";
    EXPECT_EQ(DataEncrypt::HashDataForString(0, narrow, 1), DataEncrypt::HashString(0, narrow));
    const char16_t wide[] = u"ab";  // 'a' 0 'b' 0 0 0
    // The last argument is the unit width in bytes. With width 2 the zero byte inside 'a' does not
    // end the scan, but the zero unit after 'b' does, which leaves 4 bytes to hash.
    EXPECT_EQ(DataEncrypt::HashDataForString(1, wide, 2), DataEncrypt::HashData(1, wide, 4));
    const char32_t wider[] = U"x";
    EXPECT_EQ(CryptoTool::HashDataForString(2, wider, 4), CryptoTool::HashData(2, wider, 4));
    // A width of 3 gives 0 instead of a hash.
    EXPECT_EQ(DataEncrypt::HashDataForString(0, narrow, 3), 0u);
}

TEST(Crypto, BlockCipherVectorAndTail) {
    // Ten bytes are two whole 32-bit words and a tail of two, so the expected text below still
    // ends in 0809.
    std::vector<unsigned char> data{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    DataEncrypt::EncryptDataAsWow(data.data(), data.size(), 0x3C5A7E91);
    EXPECT_EQ(Hex(data), "0b30d13a73e602640809");
    DataEncrypt::DecryptDataAsWow(data.data(), data.size(), 0x3C5A7E91);
    EXPECT_EQ(Hex(data), "00010203040506070809");

    std::vector<unsigned char> again{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CryptoTool::EncryptDataAsWow(again.data(), again.size(), 0x3C5A7E91);
    EXPECT_EQ(Hex(again), "0b30d13a73e602640809");
}

TEST(Crypto, RoundTripsAtEveryLengthAndKeepsTheSource) {
    // The fixed seed gives the same bytes on every run, so a failing length can be reproduced.
    std::mt19937 rng(7);
    for (size_t len = 0; len < 40; ++len) {
        std::vector<unsigned char> plain(len);
        for (auto& b : plain)
            b = uint8_t(rng());
        for (uint32_t key : {0u, 0x3C5A7E91u, 0xFFFFFFFFu}) {
            std::vector<unsigned char> wow = plain, table = plain;
            DataEncrypt::EncryptDataAsWow(wow.data(), len, key);
            DataEncrypt::EncryptHashTableData(table.data(), len, key);
            // Below 4 bytes there is no whole word to encrypt, and both buffers still equal plain.
            if (len >= 4) {
                EXPECT_NE(wow, plain);
                EXPECT_NE(wow, table) << "the two rows must differ";
            }
            // The tail past the last whole word stays as stored.
            EXPECT_TRUE(
                std::equal(wow.begin() + long(len / 4 * 4), wow.end(), plain.begin() + long(len / 4 * 4)));
            const std::vector<unsigned char> stored = wow;
            std::vector<unsigned char> copy(len);
            DataEncrypt::DecryptDataAsWow(static_cast<const void*>(stored.data()), copy.data(), len, key);
            EXPECT_EQ(copy, plain);
            // The call above was given stored, not wow, so a difference here means that decryption
            // wrote to its source.
            EXPECT_EQ(wow, stored);
            DataEncrypt::DecryptDataAsWow(wow.data(), len, key);
            CryptoTool::DecryptHashTableData(table.data(), len, key);
            EXPECT_EQ(wow, plain);
            EXPECT_EQ(table, plain);
        }
    }
}

TEST(Crypto, Md5AgreesWithRfc1321AndMd5sum) {
    struct {
        const char* text;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(Md5HexLower(v.text), v.digest) << v.text;
    // This differs from the "abc" digest above in more than letter case, so the two functions
    // cannot replace each other.
    EXPECT_EQ(Md5HexUpperWithNul("abc"), "147A664A2CA9410911E61986D3F0D52A");

    // md5sum over a file whose length crosses several block boundaries.
    std::string bytes;
    // The 1000 bytes fill 15 blocks of 64 and leave 40 over. Index 219 gives 1536, which is 0 as a
    // char, so the hash must go by the string's length and not stop at a zero.
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(char(i * 7 + 3));
    char path[] = "/tmp/md5_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    std::string command = std::string("md5sum ") + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    std::remove(path);
    // md5sum prints the 32 digits first and the file name after them.
    EXPECT_EQ(std::string(line, 32), Md5HexLower(bytes));
}

}  // namespace

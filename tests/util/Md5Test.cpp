/*
 * Compares the MD5 helpers with published digests and with each other. The one-shot hex functions
 * are checked against fixed answers first, and the incremental Update and Final path is then held
 * to the one-shot result. Zero bytes get their own tests, because a text may hold them or have one
 * counted at its end.
 */
#include "util/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector {
    const char* text;
    const char* digest;
};

// RFC 1321, appendix A.5.
const Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, RfcVectors) {
    for (const Vector& v : kRfcVectors) EXPECT_EQ(v.digest, Md5HexLower(v.text)) << '"' << v.text << '"';
}

TEST(Md5, UpperWithNulCoversTheZeroByte) {
    EXPECT_EQ("147A664A2CA9410911E61986D3F0D52A", Md5HexUpperWithNul("abc"));
    // The same as the lower-case digest of the bytes with their zero byte.
    EXPECT_EQ(Md5HexLower(std::string("abc", 4)), "147a664a2ca9410911e61986d3f0d52a");
    // Empty text still hashes one zero byte here, so the digest is not the d41d... of no input.
    EXPECT_EQ("93B885ADFE0DA089CDF634904FD59F71", Md5HexUpperWithNul(""));
}

TEST(Md5, SplitFeedingMatchesOneShot) {
    // Every split point of a text longer than two blocks, so padding and
    // block boundaries are crossed in every way.
    std::string text;
    // 130 bytes make two 64-byte blocks and 2 more; i % 90 keeps the characters between '!' and
    // 'z'.
    for (int i = 0; i < 130; ++i) text += static_cast<char>('!' + i % 90);
    const std::string whole = Md5HexLower(text);
    for (size_t split = 0; split <= text.size(); ++split) {
        Md5 md5;
        md5.Update(text.data(), split);
        md5.Update(text.data() + split, text.size() - split);
        uint8_t digest[16];
        md5.Final(digest);
        // Each snprintf writes two digits and a terminator that the next call overwrites; the last
        // terminator lands in hex[32].
        char hex[33];
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        ASSERT_EQ(whole, hex) << "split at " << split;
    }
}

TEST(Md5, BinaryBytesAreNotCutAtZero) {
    // The explicit length keeps the zero byte; built from the bare literal, the string would be
    // just "a".
    const std::string bytes("a\0b", 3);
    EXPECT_NE(Md5HexLower("a"), Md5HexLower(bytes));
    EXPECT_EQ(32u, Md5HexLower(bytes).size());
}

}  // namespace

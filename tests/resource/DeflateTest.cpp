/*
 * Checks that DataDeflate turns bytes into a zlib stream and back, and that both directions return
 * -1 when the sizes or the data do not fit. Compress allocates Bound bytes and shrinks the buffer
 * to the length Deflate returns; Text supplies repetitive input for it. The tests then call
 * Inflate with the right size, with sizes one off, and with cut or damaged streams.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "resource/DataDeflate.h"

namespace {

std::vector<unsigned char> Compress(const std::vector<unsigned char>& plain) {
    std::vector<unsigned char> out(DataDeflate::Bound(plain.size()));
    int64_t n = DataDeflate::Deflate(out.data(), out.size(), plain.data(), plain.size());
    // This holds for empty input too, since a zlib stream has a header and a checksum even with no
    // data.
    EXPECT_GT(n, 0);
    out.resize(size_t(n));
    return out;
}

std::vector<unsigned char> Text(size_t n) {
    std::vector<unsigned char> v(n);
    // The literal has 22 characters, so the modulo wraps before its terminating zero.
    for (size_t i = 0; i < n; ++i)
        v[i] = "local x = 1 -- script\n"[i % 22];
    return v;
}

TEST(DataDeflate, RoundTripsAtLevelOne) {
    for (size_t n : {size_t(0), size_t(1), size_t(100), size_t(70000)}) {
        std::vector<unsigned char> plain = Text(n);
        std::vector<unsigned char> stored = Compress(plain);
        // Level 1 as zlib writes it: the header's level bits say "fastest".
        ASSERT_GE(stored.size(), 2u);
        EXPECT_EQ(stored[0], 0x78);
        EXPECT_EQ(stored[1], 0x01);
        // The spare byte gives Inflate a real address when n is 0, and the 0xEE fill makes bytes
        // it left unwritten show up in the comparison.
        std::vector<unsigned char> back(n + 1, 0xEE);
        EXPECT_EQ(DataDeflate::Inflate(stored.data(), stored.size(), back.data(), n), int64_t(n));
        back.resize(n);
        EXPECT_EQ(back, plain);
    }
}

TEST(DataDeflate, DeflateFailsWhenTheDestinationIsTooSmall) {
    std::vector<unsigned char> plain(5000);
    // Random bytes hardly shrink, so 5000 of them cannot fit into 100.
    std::mt19937 rng(3);
    for (auto& b : plain)
        b = uint8_t(rng());
    std::vector<unsigned char> out(100);
    EXPECT_EQ(DataDeflate::Deflate(out.data(), out.size(), plain.data(), plain.size()), -1);
}

TEST(DataDeflate, InflateNeedsExactlyThePlainSize) {
    std::vector<unsigned char> plain = Text(1000);
    std::vector<unsigned char> stored = Compress(plain);
    std::vector<unsigned char> out(2000);
    // A stream with more to give than the destination holds.
    EXPECT_EQ(DataDeflate::Inflate(stored.data(), stored.size(), out.data(), 999), -1);
    // A stream that ends before the destination is full: no zero-padded success.
    EXPECT_EQ(DataDeflate::Inflate(stored.data(), stored.size(), out.data(), 1001), -1);
    // A cut stream.
    EXPECT_EQ(DataDeflate::Inflate(stored.data(), stored.size() - 5, out.data(), 1000), -1);
    // Damaged bytes.
    std::vector<unsigned char> bad = stored;
    bad[0] ^= 0xFF;
    EXPECT_EQ(DataDeflate::Inflate(bad.data(), bad.size(), out.data(), 1000), -1);
    std::vector<unsigned char> empty = Compress({});
    // For an empty stream 0 is success, so callers have to test for a negative value, not for
    // zero.
    EXPECT_EQ(DataDeflate::Inflate(empty.data(), empty.size(), out.data(), 0), 0);
    EXPECT_EQ(DataDeflate::Inflate(empty.data(), empty.size(), out.data(), 1), -1);
    EXPECT_EQ(DataDeflate::Inflate(stored.data(), stored.size(), out.data(), 0), -1);
    EXPECT_EQ(DataDeflate::Inflate(nullptr, 0, out.data(), 0), -1);
}

}  // namespace

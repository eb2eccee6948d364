/*
 * Pins down how doubles become integers: 32-bit results drop the fraction and wrap modulo 2^32,
 * while 64-bit results clamp to the type's range, and NaN gives 0 in both.
 */
#include "util/NumberConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(NumberConvert, Int32TruncatesAndWraps) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {
        {3.9, 3},           {-3.9, -3},           {0.0, 0},
        {kNaN, 0},          {kInf, 0},            {-kInf, 0},
        {2147483647.0, 2147483647}, {2147483648.0, INT32_MIN},  // wraps like tobit
        {4294967295.0, -1}, {4294967296.0, 0},   {-2147483649.0, 2147483647},
        {1e20, 1661992960}, {-1e20, -1661992960}, {4294967301.7, 5},
    };
    // For example 4294967301.7 truncates to 4294967301, and taking off 2^32 leaves 5. Infinities
    // have no remainder and give 0, unlike the 64-bit clamp.
    for (const Case& c : cases) EXPECT_EQ(c.out, NumberToInt32(c.in)) << c.in;
}

TEST(NumberConvert, UInt32IsTheSameBits) {
    EXPECT_EQ(4294967295u, NumberToUInt32(-1.0));
    EXPECT_EQ(3000000000u, NumberToUInt32(3e9));
    EXPECT_EQ(0u, NumberToUInt32(kNaN));
}

TEST(NumberConvert, SixtyFourBitClamps) {
    EXPECT_EQ(1099511627776, NumberToInt64(1099511627776.5));
    EXPECT_EQ(-5, NumberToInt64(-5.9));
    EXPECT_EQ(INT64_MAX, NumberToInt64(1e30));
    EXPECT_EQ(INT64_MIN, NumberToInt64(-1e30));
    EXPECT_EQ(INT64_MAX, NumberToInt64(kInf));
    EXPECT_EQ(0, NumberToInt64(kNaN));
    EXPECT_EQ(UINT64_MAX, NumberToUInt64(1e30));
    EXPECT_EQ(0u, NumberToUInt64(-1.0));
    EXPECT_EQ(0u, NumberToUInt64(kNaN));
    // This is 2^64 - 2048, the largest double below 2^64, so it must convert exactly instead of
    // clamping.
    EXPECT_EQ(18446744073709549568u, NumberToUInt64(18446744073709549568.0));
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "app/ScreenAdaptRate.h"

namespace {

struct ScreenCase {
    const char* name;
    float inches, width, height;
    float rate;
    float gameWidth, gameHeight;
};

// Keeps test names free of the case's raw bytes (which hold pointers).
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class ScreenAdaptTable : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenAdaptTable, RateAndGameSize) {
    const ScreenCase& c = GetParam();
    const ScreenAdaptRate::Result result = ScreenAdaptRate::Adapt(c.inches, c.width, c.height);
    EXPECT_FLOAT_EQ(result.rate, c.rate);
    EXPECT_EQ(result.gameWidth, c.gameWidth);
    EXPECT_EQ(result.gameHeight, c.gameHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenAdaptTable,
    ::testing::Values(
        // Capped at 1.5, then widened to 90 % (1727 / 960), then limited by the height.
        ScreenCase{"FullHd5Inch", 5.0f, 1920, 1080, 1.6875f, 1138, 640},
        // Height-limited and already 90 % wide enough once the height is filled.
        ScreenCase{"Fwvga4Inch", 4.0f, 854, 480, 0.75f, 1139, 640},
        // A tablet: the interface would be wider than 7.275 inches, then widened to 90 %.
        ScreenCase{"Wxga10Inch", 10.1f, 1280, 800, 1.1989583f, 1068, 668},
        ScreenCase{"Design3Inch", 3.5f, 960, 640, 1.0f, 960, 640},
        ScreenCase{"Design6Inch", 6.0f, 960, 640, 1.0f, 960, 640},
        // A portrait report is adapted as landscape.
        ScreenCase{"PortraitReport", 5.0f, 1080, 1920, 1.6875f, 1138, 640},
        // The shell could not say: the design size as it is.
        ScreenCase{"NoWidth", 5.0f, 0, 1080, 1.0f, 960, 640},
        ScreenCase{"NoHeight", 5.0f, 1920, 0, 1.0f, 960, 640},
        ScreenCase{"NothingKnown", 0.0f, 0, 0, 1.0f, 960, 640}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST(ScreenAdaptRate, SinglePrecisionConstants) {
    // The rates are compared against the single-precision values, not the decimal ones.
    EXPECT_EQ(static_cast<double>(ScreenAdaptRate::MAX_WIN_UI_INCH), 7.274999618530273);
    EXPECT_EQ(static_cast<double>(ScreenAdaptRate::MIN_WINUIW_DEVICEW_RATE), 0.8999999761581421);
}

TEST(ScreenAdaptRate, WideningUsesTheSinglePrecisionNinetyPercent) {
    // 1920 x 0.9f is just under 1728, so the width truncates to 1727 pixels.
    const double rate = ScreenAdaptRate::RateCalc(5.0, 1920, 1200);
    EXPECT_DOUBLE_EQ(rate, 1727.0 / 960.0);
}

TEST(ScreenAdaptRate, FrameInchOfTheWholeScreenIsItsDiagonal) {
    EXPECT_NEAR(ScreenAdaptRate::FrameInchCalc(5.0, 1920, 1080, 1920, 1080), 5.0, 1e-9);
    EXPECT_NEAR(ScreenAdaptRate::FrameInchCalc(5.0, 1920, 1080, 960, 540), 2.5, 1e-9);
}

}  // namespace

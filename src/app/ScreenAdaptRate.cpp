/*
 * Works out the interface scale from a screen's pixels and diagonal, then divides the pixels by it
 * to get the game size. Adapt orders the sides and calls RateCalc, which fits the design to the
 * screen, limits its physical width and the rate, and last widens a result that came out too
 * narrow.
 */
#include "app/ScreenAdaptRate.h"

#include <algorithm>
#include <cmath>

namespace ScreenAdaptRate {

double RateCalc(double D, double W, double H) {
    const double r = W / H;
    // The square root is taken in single precision, as the shell's math did.
    const double physicalWidth = D / std::sqrt(static_cast<float>(r * r + 1)) * r;

    // The smaller side ratio wins, so the whole design fits: 1920 x 1080 gives 2 by width, but
    // 1080 / 640 = 1.6875 by height.
    double s = W / WIN_UI_WIDTH;
    if (H < s * WIN_UI_HIGHT) s = H / WIN_UI_HIGHT;

    if (std::trunc(s * WIN_UI_WIDTH) * physicalWidth / W > MAX_WIN_UI_INCH) {
        s = W * MAX_WIN_UI_INCH / (physicalWidth * WIN_UI_WIDTH);
    }

    double w, h;
    if (s > MAX_RATE) {
        s = MAX_RATE;
        w = 1440;
        h = 960;
    } else {
        h = std::trunc(s * WIN_UI_HIGHT);
        w = std::trunc(s * WIN_UI_WIDTH);
    }

    // Too narrow an interface that does not fill the height either: widen it to 90 %.
    if (w / W < MIN_WINUIW_DEVICEW_RATE && h < H - 1) {
        s = std::trunc(W * MIN_WINUIW_DEVICEW_RATE) / WIN_UI_WIDTH;
        if (H / s < WIN_UI_HIGHT) s = H / WIN_UI_HIGHT;
    }

    if (std::fabs(s - 1) < 1e-5f) s = 1;
    return s;
}

double FrameInchCalc(double D, double W, double H, double w, double h) {
    const double c = W / H;
    const double k = D / std::sqrt(c * c + 1);
    const double x = w * (k * c) / W;
    const double y = h * k / H;
    return std::sqrt(x * x + y * y);
}

Result Adapt(float inches, float width, float height) {
    Result result;
    if (width <= 0 || height <= 0) return result;
    const float W = std::max(width, height);
    const float H = std::min(width, height);
    result.rate = static_cast<float>(RateCalc(inches, W, H));
    // The small subtraction keeps rounding noise from adding a point: 960.00006 becomes 960, not
    // 961.
    result.gameWidth = static_cast<float>(std::ceil(static_cast<double>(W / result.rate - 0.0001f)));
    result.gameHeight = static_cast<float>(std::ceil(static_cast<double>(H / result.rate - 0.0001f)));
    return result;
}

}  // namespace ScreenAdaptRate

#pragma once
// Screen adaptation: how much the 960 x 640 interface is scaled on a screen of
// a given size and diagonal, and the game size in design points that follows.
namespace ScreenAdaptRate {

constexpr int WIN_UI_WIDTH = 960;
constexpr int WIN_UI_HIGHT = 640;
constexpr float MIN_WINUIW_DEVICEW_RATE = 0.9f;
constexpr double MAX_RATE = 1.5;
// The largest physical width, in inches, the 960-pixel interface may take.
constexpr float MAX_WIN_UI_INCH = 7.2749996f;  // the single-precision value just below 7.275

// The scale for a screen of diagonal D inches and W x H pixels (W >= H).
double RateCalc(double D, double W, double H);
// The diagonal in inches of a w x h pixel area on a W x H screen of diagonal D.
double FrameInchCalc(double D, double W, double H, double w, double h);

struct Result {
    float rate = 1;
    float gameWidth = WIN_UI_WIDTH;
    float gameHeight = WIN_UI_HIGHT;
};
// The adapt rate (single precision) and game size for a screen as the shell
// reports it: the larger side is taken as the width. A side of 0 or less
// (the shell could not say) gives rate 1 and 960 x 640.
Result Adapt(float inches, float width, float height);

}  // namespace ScreenAdaptRate

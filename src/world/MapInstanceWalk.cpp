// The walk grid of the map instance: zone flags, straight lines and paths, in logic cells.
#include <algorithm>
#include <cmath>

#include "world/CCMapInstance.h"

namespace {
// Walks never take more samples than this (a script's huge length would stall the frame).
constexpr double kMaxSamples = 1e6;
}  // namespace

int CCMapInstance::GetZoneInfo(int x, int y) const {
    if (!useZoneInfo_) return 2;
    return walk_.GetZoneInfo(x, y);
}

bool CCMapInstance::FindWay(int x0, int y0, int x1, int y1, std::vector<AStar::Point>& out, float stop) {
    out.clear();
    if (!useZoneInfo_) {
        out.push_back({x0, y0});
        out.push_back({x1, y1});
        return true;
    }
    if (!walk_.FindWay(AStar::Point{x0, y0}, AStar::Point{x1, y1})) return false;
    std::vector<AStar::Point> points;
    walk_.GenerateInflexPoint(points, stop);
    out.assign(points.rbegin(), points.rend());  // the search gives the goal end first
    return true;
}

bool CCMapInstance::WalkStraight(float x0, float y0, float dx, float dy, float length, float* outX,
                                 float* outY) const {
    const double norm = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const auto blocked = [this](int x, int y) { return IsBlock(x, y); };
    double confirmedX = x0, confirmedY = y0, beforeX = x0, beforeY = y0;
    const auto finish = [&](double x, double y, bool ok) {
        *outX = static_cast<float>(static_cast<int>(x));
        *outY = static_cast<float>(static_cast<int>(y));
        return ok;
    };
    if (!(norm > 0) || !(length > 0)) return finish(x0, y0, true);
    const double ux = dx / norm, uy = dy / norm;
    const double total = std::min(static_cast<double>(length), kMaxSamples / 10);
    int prevX = static_cast<int>(x0), prevY = static_cast<int>(y0);
    for (long k = 1;; ++k) {
        const double t = std::min(static_cast<double>(k) / 10, total);
        const double sx = x0 + ux * t, sy = y0 + uy * t;
        const int cx = static_cast<int>(sx), cy = static_cast<int>(sy);
        if (blocked(cx, cy)) return finish(confirmedX, confirmedY, false);
        if (cx != prevX && cy != prevY && (blocked(prevX, cy) || blocked(cx, prevY)))
            return finish(confirmedX, confirmedY, false);
        beforeX = confirmedX, beforeY = confirmedY;
        confirmedX = sx, confirmedY = sy;
        prevX = cx, prevY = cy;
        if (t >= total) break;
    }
    // After a complete walk the answer is the sample before the final one.
    return finish(beforeX, beforeY, true);
}

bool CCMapInstance::IsStraightLine(float x0, float y0, float x1, float y1) const {
    const float dx = x1 - x0, dy = y1 - y0;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (!(distance > 0)) return true;  // no distance: nothing to sample
    float ex, ey;
    return WalkStraight(x0, y0, dx, dy, distance, &ex, &ey);
}

void CCMapInstance::FindStraightEnd(float x, float y, float dx, float dy, float length, float* outX,
                                    float* outY) const {
    if (dx == 0 && dy == 0) {
        *outX = x;
        *outY = y;
        return;
    }
    WalkStraight(x, y, dx, dy, length, outX, outY);
}

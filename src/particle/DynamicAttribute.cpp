/*
 * Evaluates a setting as a constant, a fresh random draw or a curve, and converts each kind to and
 * from text. SetAttribute returns false for a name it does not know, and AssignFrom returns false
 * for another class, leaving the object as it was. The curve keeps its points sorted by x and
 * derives slopes, a spline and a search position from them. Every edit of the points ends in
 * Changed, which recomputes the slopes and marks the rest stale; GetValue then rebuilds the spline
 * when it first needs it.
 */
#include "particle/DynamicAttribute.h"

#include <algorithm>
#include <cstring>

#include "particle/ParticleHelper.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;
// Segments of this width or less count as a step: their slope stays 0 and GetValue returns the
// left y, so points of equal x never cause a division by zero.
constexpr float kNarrowSegment = 1e-6f;

}  // namespace

bool DynamicAttributeFixed::SetAttribute(const char* name, const char* text) {
    if (std::strcmp(name, "value") != 0) return false;
    value_ = CCParticleHelper::ParseReal(text);
    return true;
}

bool DynamicAttributeFixed::AssignFrom(const DynamicAttribute& other) {
    const auto* same = dynamic_cast<const DynamicAttributeFixed*>(&other);
    if (same) value_ = same->value_;
    return same != nullptr;
}

Settings DynamicAttributeFixed::SavedSettings() const { return {{"value", CCParticleHelper::FormatReal(value_)}}; }

std::string DynamicAttributeFixed::InlineText() const { return "fixed:" + CCParticleHelper::FormatReal(value_); }

float DynamicAttributeRandom::GetValue(float) { return CCParticleHelper::RangeRandom(min_, max_); }

bool DynamicAttributeRandom::SetAttribute(const char* name, const char* text) {
    if (std::strcmp(name, "min") == 0) {
        min_ = CCParticleHelper::ParseReal(text);
    } else if (std::strcmp(name, "max") == 0) {
        max_ = CCParticleHelper::ParseReal(text);
    } else {
        return false;
    }
    return true;
}

DynamicAttribute* DynamicAttributeRandom::Clone() const {
    auto* copy = new DynamicAttributeRandom();
    copy->min_ = min_;
    copy->max_ = max_;
    return copy;
}

bool DynamicAttributeRandom::AssignFrom(const DynamicAttribute& other) {
    const auto* same = dynamic_cast<const DynamicAttributeRandom*>(&other);
    if (!same) return false;
    min_ = same->min_;
    max_ = same->max_;
    return true;
}

Settings DynamicAttributeRandom::SavedSettings() const {
    return {{"min", CCParticleHelper::FormatReal(min_)}, {"max", CCParticleHelper::FormatReal(max_)}};
}

std::string DynamicAttributeRandom::InlineText() const {
    return "random:" + CCParticleHelper::FormatReal(min_) + "," + CCParticleHelper::FormatReal(max_);
}

// Setting the type already in use keeps the points.
void DynamicAttributeCurved::SetInterpolationType(Interpolation type) {
    if (type == type_) return;
    type_ = type;
    ClearPoints();
}

void DynamicAttributeCurved::AddPoint(float x, float y) {
    const SplinePoint p{x, y, 0};
    // After the last point of equal x, so points given in order stay in order.
    auto at = std::upper_bound(points_.begin(), points_.end(), p,
                               [](const SplinePoint& a, const SplinePoint& b) { return a.x < b.x; });
    points_.insert(at, p);
    Changed();
}

void DynamicAttributeCurved::ClearPoints() {
    points_.clear();
    Changed();
}

// Must follow every change to points_. The remembered index belongs to the old points and could
// lie past the end of a shorter list.
void DynamicAttributeCurved::Changed() {
    splineDirty_ = true;
    hasLast_ = false;
    // One entry per point, so the last entry has no segment and stays 0.
    slopes_.assign(points_.size(), 0.0f);
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const float width = points_[i + 1].x - points_[i].x;
        // From (1, 10) to (3, 20) the slope is 10 / 2 = 5.
        if (width > kNarrowSegment) slopes_[i] = (points_[i + 1].y - points_[i].y) / width;
    }
}

// "points" adds a single point to those present, while "point_list" replaces them all.
bool DynamicAttributeCurved::SetAttribute(const char* name, const char* text) {
    if (std::strcmp(name, "points") == 0) {
        float v[2] = {0, 0};
        CCParticleHelper::ParseReals(text, v, 2);
        AddPoint(v[0], v[1]);
        return true;
    }
    if (std::strcmp(name, "point_list") == 0) {
        points_.clear();
        for (const std::string& item : CCParticleHelper::SplitList(text ? text : "")) {
            float v[2] = {0, 0};
            CCParticleHelper::ParseReals(item.c_str(), v, 2);
            points_.push_back({v[0], v[1], 0});
        }
        // Stable, so points of equal x keep their text order, as they do in AddPoint.
        std::stable_sort(points_.begin(), points_.end(),
                         [](const SplinePoint& a, const SplinePoint& b) { return a.x < b.x; });
        Changed();
        return true;
    }
    return false;
}

// With points (0, 0), (1, 10), (3, 20) on a linear curve, t = 2 stops at end = 2 and gives 10 + 5
// * (2 - 1) = 15.
float DynamicAttributeCurved::GetValue(float t) {
    const size_t n = points_.size();
    if (n == 0) return 0;
    // The segment end: the first point with x > t, searched on from the last
    // one found while t keeps growing.
    size_t end = (hasLast_ && t > lastT_) ? lastIndex_ : 0;
    while (end < n && points_[end].x <= t) ++end;
    // Stored before the early returns, so even end == n is remembered and a later, larger t goes
    // straight to the last y.
    lastT_ = t;
    lastIndex_ = end;
    hasLast_ = true;
    // The curve is flat from the last point on, but below the first it continues the first
    // segment: (1, 10), (3, 20) at t = 0 gives 5.
    if (end == n) return points_[n - 1].y;
    if (end == 0) {
        if (n < 2) return points_[0].y;
        end = 1;  // the first segment, extended below the first point
    }
    const SplinePoint& a = points_[end - 1];
    const SplinePoint& b = points_[end];
    const float width = b.x - a.x;
    if (width <= kNarrowSegment) return a.y;
    if (type_ == kLinear) return a.y + slopes_[end - 1] * (t - a.x);
    const float u = (t - a.x) / width;
    // Built here rather than in Changed, so a run of edits costs one rebuild and a linear curve
    // none.
    if (splineDirty_) {
        spline_.Clear();
        for (const SplinePoint& p : points_) spline_.AddPoint(p);
        spline_.RecalcTangents();
        splineDirty_ = false;
    }
    return spline_.Interpolate(end - 1, u).y;
}

DynamicAttribute* DynamicAttributeCurved::Clone() const {
    auto* copy = new DynamicAttributeCurved(type_);
    copy->points_ = points_;
    // Computes the copy's slopes; its spline is built on its own first use.
    copy->Changed();
    return copy;
}

bool DynamicAttributeCurved::AssignFrom(const DynamicAttribute& other) {
    const auto* same = dynamic_cast<const DynamicAttributeCurved*>(&other);
    if (!same) return false;
    type_ = same->type_;
    points_ = same->points_;
    Changed();
    return true;
}

// One "points" pair per point, so feeding them to SetAttribute on an empty curve adds them back
// one by one. The interpolation type is carried by TypeName instead.
Settings DynamicAttributeCurved::SavedSettings() const {
    Settings out;
    for (const SplinePoint& p : points_)
        out.emplace_back("points", CCParticleHelper::FormatReal(p.x) + " " + CCParticleHelper::FormatReal(p.y));
    return out;
}

// Gives "curve_linear:x0 y0|x1 y1"; a curve without points ends at the colon.
std::string DynamicAttributeCurved::InlineText() const {
    std::string text = std::string(TypeName()) + ":";
    for (size_t i = 0; i < points_.size(); ++i) {
        if (i) text += "|";
        text += CCParticleHelper::FormatReal(points_[i].x) + " " + CCParticleHelper::FormatReal(points_[i].y);
    }
    return text;
}

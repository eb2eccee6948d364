#pragma once
// A setting that varies over a normalised time: fixed, random in a range, or
// a curve through points. The object holding one owns it.
#include <string>
#include <vector>

#include "anim/SimpleSpline.h"

class DynamicAttribute {
public:
    enum Kind { kFixed = 1, kRandom = 2, kCurved = 3 };
    virtual ~DynamicAttribute() = default;
    Kind GetKind() const { return kind_; }
    virtual float GetValue(float t) = 0;
    // The attribute's own settings ("value"; "min", "max"; "points", "point_list").
    virtual bool SetAttribute(const char* name, const char* text) = 0;
    // A deep copy.
    virtual DynamicAttribute* Clone() const = 0;
    // Takes other's values when it is of the same class; false otherwise.
    virtual bool AssignFrom(const DynamicAttribute& other) = 0;
    // The "dyn_type" it is written with.
    virtual const char* TypeName() const = 0;
    // Its settings as (name, text) pairs, in the order they are written.
    virtual std::vector<std::pair<std::string, std::string>> SavedSettings() const = 0;
    // The inline text form ("fixed:…", "random:…,…", "curve_…:…").
    virtual std::string InlineText() const = 0;

protected:
    explicit DynamicAttribute(Kind kind) : kind_(kind) {}

private:
    Kind kind_;
};

class DynamicAttributeFixed final : public DynamicAttribute {
public:
    explicit DynamicAttributeFixed(float value = 0) : DynamicAttribute(kFixed), value_(value) {}
    float GetValue(float) override { return value_; }
    void SetValue(float v) { value_ = v; }
    bool SetAttribute(const char* name, const char* text) override;
    DynamicAttribute* Clone() const override { return new DynamicAttributeFixed(value_); }
    bool AssignFrom(const DynamicAttribute& other) override;
    const char* TypeName() const override { return "fixed"; }
    std::vector<std::pair<std::string, std::string>> SavedSettings() const override;
    std::string InlineText() const override;

private:
    float value_;
};

class DynamicAttributeRandom final : public DynamicAttribute {
public:
    DynamicAttributeRandom() : DynamicAttribute(kRandom) {}
    // A new draw in [min, max] on every call.
    float GetValue(float) override;
    void SetMin(float v) { min_ = v; }
    void SetMax(float v) { max_ = v; }
    float GetMin() const { return min_; }
    float GetMax() const { return max_; }
    bool SetAttribute(const char* name, const char* text) override;
    DynamicAttribute* Clone() const override;
    bool AssignFrom(const DynamicAttribute& other) override;
    const char* TypeName() const override { return "random"; }
    std::vector<std::pair<std::string, std::string>> SavedSettings() const override;
    std::string InlineText() const override;

private:
    float min_ = 0, max_ = 0;
};

class DynamicAttributeCurved final : public DynamicAttribute {
public:
    enum Interpolation { kLinear = 0, kSpline = 1 };
    explicit DynamicAttributeCurved(Interpolation type = kLinear) : DynamicAttribute(kCurved), type_(type) {}
    // Linear or spline through the points; the last segment found is kept, so
    // ascending times cost no search.
    float GetValue(float t) override;
    // Changing the type clears the points.
    void SetInterpolationType(Interpolation type);
    Interpolation GetInterpolationType() const { return type_; }
    // Keeps the points sorted by x.
    void AddPoint(float x, float y);
    void ClearPoints();
    const std::vector<SplinePoint>& Points() const { return points_; }
    bool SetAttribute(const char* name, const char* text) override;
    DynamicAttribute* Clone() const override;
    bool AssignFrom(const DynamicAttribute& other) override;
    const char* TypeName() const override { return type_ == kLinear ? "curve_linear" : "curve_spline"; }
    std::vector<std::pair<std::string, std::string>> SavedSettings() const override;
    std::string InlineText() const override;

private:
    void Changed();
    Interpolation type_;
    std::vector<SplinePoint> points_;
    std::vector<float> slopes_;  // per segment; 0 for one too narrow to divide by
    CCSimpleSpline spline_;
    bool splineDirty_ = true;
    float lastT_ = 0;
    size_t lastIndex_ = 0;  // the segment end found last (index of the first point with x > t)
    bool hasLast_ = false;
};

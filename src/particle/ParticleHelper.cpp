/*
 * Converts settings between text and values, and produces the particle subsystem's random numbers.
 * The real-number parsers pass what they read through Settle, so NaN and huge values do not get
 * into settings by that path. The random functions share one global state, so an extra draw
 * anywhere changes all the later ones.
 */
#include "particle/ParticleHelper.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "particle/DynamicAttribute.h"

namespace {

uint64_t g_randomState = 0x330E;  // the state of seed 0
constexpr uint64_t kRandomMask = (uint64_t(1) << 48) - 1;

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// Only the first four letters count: "TRUE" and "true1" are true, while "1", "yes" and null are
// false.
bool CCParticleHelper::ParseBool(const char* text) { return text && strncasecmp(text, "true", 4) == 0; }

float CCParticleHelper::Settle(float v) {
    // NaN is tested first because clamp would hand it back unchanged. An infinity is cut to the
    // limit instead.
    if (std::isnan(v)) return 0;
    return std::clamp(v, -kLargestSetting, kLargestSetting);
}

float CCParticleHelper::ParseReal(const char* text) {
    float v = 0;
    if (!text || std::sscanf(text, "%f", &v) != 1) return 0;
    return Settle(v);
}

int CCParticleHelper::ParseInt(const char* text) {
    if (!text) return 0;
    // strtol, not %d: an out-of-range %d is undefined.
    char* end = nullptr;
    // Reads leading decimal digits, so "12abc" gives 12. Text beyond the range of long comes back
    // as the nearest long and is then cut to the limit.
    const long v = std::strtol(text, &end, 10);
    if (end == text) return 0;
    const long limit = long(kLargestSetting);
    return int(std::clamp(v, -limit, limit));
}

int CCParticleHelper::ParseReals(const char* text, float* out, int n) {
    if (!text) return 0;
    int read = 0;
    const char* p = text;
    // %n stores how far the scan got and is not counted in sscanf's result, so success is still 1.
    // "1 2 x" with n = 3 returns 2 and leaves out[2] alone; a comma also ends the scan.
    while (read < n) {
        int used = 0;
        float v = 0;
        if (std::sscanf(p, " %f%n", &v, &used) != 1) break;
        out[read++] = Settle(v);
        p += used;
    }
    return read;
}

CCVec3 CCParticleHelper::ParseVec3(const char* text, CCVec3 fallback) {
    float v[3] = {fallback.x, fallback.y, fallback.z};
    ParseReals(text, v, 3);
    return {v[0], v[1], v[2]};
}

CCColour CCParticleHelper::ParseColour(const char* text, CCColour fallback) {
    float v[4] = {fallback.r, fallback.g, fallback.b, fallback.a};
    ParseReals(text, v, 4);
    return {v[0], v[1], v[2], v[3]};
}

std::vector<std::string> CCParticleHelper::SplitList(std::string_view text) {
    std::vector<std::string> items;
    size_t start = 0;
    // With <=, a start equal to the size still gets a pass, which finds an empty item and ends the
    // loop. "a| b |" gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string_view::npos) end = text.size();
        size_t a = start, b = end;
        while (a < b && IsTrimmed(text[a])) ++a;
        while (b > a && IsTrimmed(text[b - 1])) --b;
        if (b > a) items.emplace_back(text.substr(a, b - a));
        start = end + 1;
    }
    return items;
}

DynamicAttribute* CCParticleHelper::ParseDynAttribute(const char* text) {
    if (!text) return nullptr;
    const char* colon = std::strchr(text, ':');
    if (!colon) return nullptr;
    // The kind must match exactly, including case and blanks: "Fixed:3" gives null.
    const std::string_view kind(text, colon - text);
    const char* value = colon + 1;
    if (kind == "fixed") {
        float v = 0;
        if (std::sscanf(value, "%f", &v) != 1) return nullptr;
        return new DynamicAttributeFixed(Settle(v));
    }
    if (kind == "random") {
        float a = 0, b = 0;
        if (std::sscanf(value, "%f ,%f", &a, &b) != 2) return nullptr;
        auto* random = new DynamicAttributeRandom();
        random->SetMin(Settle(a));
        random->SetMax(Settle(b));
        return random;
    }
    if (kind == "curve_linear" || kind == "curve_spline") {
        auto* curve = new DynamicAttributeCurved(kind == "curve_linear" ? DynamicAttributeCurved::kLinear
                                                                         : DynamicAttributeCurved::kSpline);
        curve->SetAttribute("point_list", value);
        return curve;
    }
    return nullptr;
}

std::string CCParticleHelper::FormatReal(float v) {
    // The largest float needs 39 digits before the point, so sign, decimals and the closing zero
    // fit easily.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
}

std::string CCParticleHelper::FormatVec3(const CCVec3& v) {
    return FormatReal(v.x) + " " + FormatReal(v.y) + " " + FormatReal(v.z);
}

std::string CCParticleHelper::FormatColour(const CCColour& c) {
    return FormatReal(c.r) + " " + FormatReal(c.g) + " " + FormatReal(c.b) + " " + FormatReal(c.a);
}

std::string CCParticleHelper::FormatBool(bool b) { return b ? "true" : "false"; }

bool CCParticleHelper::CopyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return false;
    // Text that is too long is cut and still returns true: "hello" with size 4 leaves "hel" and a
    // zero.
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return true;
}

void CCParticleHelper::SetRandomSeed(uint64_t seed) {
    g_randomState = ((seed & 0xFFFFFFFFu) << 16) + 0x330E;
}

float CCParticleHelper::UnitRandom() {
    // The product may wrap at 64 bits without harm, as the mask keeps only the low 48. The shift
    // then leaves 31 bits, which the division maps to the unit range.
    g_randomState = (0x5DEECE66DULL * g_randomState + 11) & kRandomMask;
    const float v = float(double(g_randomState >> 17) / 2147483648.0);
    // Rounding to float may reach 1; the range stays half-open.
    return v < 1.0f ? v : 0.99999994f;
}

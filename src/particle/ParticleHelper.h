#pragma once
// Text forms of particle settings (as effect files and scripts write them) and
// the one random generator of the particle subsystem.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "particle/ParticleTypes.h"

class DynamicAttribute;

class CCParticleHelper {
public:
    // True when the text begins with "true" in any letter case.
    static bool ParseBool(const char* text);
    // %f / %d scans; 0 when nothing can be read. A real that is not finite
    // reads as 0, and reals and integers beyond +-kLargestSetting are cut to
    // it, so no file can make the simulation overflow its arithmetic.
    static float ParseReal(const char* text);
    static int ParseInt(const char* text);
    static constexpr float kLargestSetting = 1e7f;
    // v as a setting: 0 for NaN, cut to +-kLargestSetting.
    static float Settle(float v);
    // Up to n blank-separated reals into out (missing ones keep their value);
    // the number read.
    static int ParseReals(const char* text, float* out, int n);
    static CCVec3 ParseVec3(const char* text, CCVec3 fallback = {});
    static CCColour ParseColour(const char* text, CCColour fallback = {});
    // "|"-separated items, each trimmed of blanks, tabs and carriage returns;
    // empty items are skipped.
    static std::vector<std::string> SplitList(std::string_view text);
    // The inline form "fixed:v", "random:a,b", "curve_linear:<list>" or
    // "curve_spline:<list>"; null for other text. The caller owns the result.
    static DynamicAttribute* ParseDynAttribute(const char* text);

    // Written-back forms: "%.4f" per real, blank-separated; "true"/"false".
    static std::string FormatReal(float v);
    static std::string FormatVec3(const CCVec3& v);
    static std::string FormatColour(const CCColour& c);
    static std::string FormatBool(bool b);
    // Copies text into buffer (at most size - 1 bytes and a zero); false when
    // there is no room at all.
    static bool CopyOut(const std::string& text, char* buffer, int size);

    // The 48-bit generator of drand48: X = (0x5DEECE66D X + 11) mod 2^48.
    // SetRandomSeed(s) sets X = ((s mod 2^32) << 16) + 0x330E; the seed is 0 at start.
    static void SetRandomSeed(uint64_t seed);
    // (X >> 17) * 2^-31, in [0, 1).
    static float UnitRandom();
    // a + (b - a) * UnitRandom().
    static float RangeRandom(float a, float b) { return a + (b - a) * UnitRandom(); }
};

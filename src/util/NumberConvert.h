#pragma once
// Script numbers (doubles) to native integers with every input defined:
// a plain cast of NaN or of a value outside the target range is undefined
// behaviour in C++, and scripts hand us such values.
#include <cmath>
#include <cstdint>

// NaN and infinities give 0; otherwise truncated toward zero and wrapped modulo 2^32.
inline int32_t NumberToInt32(double value) {
    // In range the cast itself truncates toward zero; NaN fails both tests.
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    if (!std::isfinite(value)) return 0;
    double m = std::fmod(std::trunc(value), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// The same 32 bits as NumberToInt32, read unsigned (-1 gives 4294967295).
inline uint32_t NumberToUInt32(double value) { return static_cast<uint32_t>(NumberToInt32(value)); }

// NaN gives 0; otherwise truncated toward zero and clamped to the int64 range.
inline int64_t NumberToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// NaN and negative values give 0; otherwise truncated and clamped to the uint64 range.
inline uint64_t NumberToUInt64(double value) {
    if (std::isnan(value) || value < 1.0) return 0;
    if (value >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

/*
 * Measures zero-terminated strings one whole unit at a time.
 */
#include "resource/UnitString.h"

#include <cstring>

size_t UnitStringBytes(const void* data, int unit) {
    if (unit != 1 && unit != 2 && unit != 4) return 0;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    static const unsigned char zero[4] = {0, 0, 0, 0};
    size_t bytes = 0;
    // With unit 2, the bytes 41 00 00 00 give 2, since a lone zero byte ends nothing.
    while (std::memcmp(p + bytes, zero, size_t(unit)) != 0)
        bytes += size_t(unit);
    return bytes;
}

#pragma once
// Length in bytes of a zero-terminated string of 1-, 2- or 4-byte units.
#include <cstddef>

// Bytes before the first zero unit; 0 when unit is not 1, 2 or 4.
size_t UnitStringBytes(const void* data, int unit);

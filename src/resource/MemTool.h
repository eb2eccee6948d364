#pragma once
// The allocator of resource request buffers, with running totals for statistics.
#include <cstdint>

struct ResLoadInfo;

class MemTool {
public:
    // Allocates len + 1 bytes into info.data with a 0 byte after the data, sets
    // info.len and adds len to the allocated total. A length of 0 or less stores no
    // buffer (data null, len 0) and succeeds. False when the memory is not there
    // or len does not fit the 32-bit length field.
    static bool MallocResLoadInfo(ResLoadInfo& info, int64_t len);
    // Frees info.data whenever it is set, whatever the result, adding the length
    // to the freed total; clears data and len in every case.
    static void FreeResLoadInfo(ResLoadInfo& info);
    // Running totals in bytes since the process started.
    static uint64_t AllocatedBytes();
    static uint64_t FreedBytes();
};

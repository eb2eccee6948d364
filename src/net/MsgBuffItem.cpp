/*
 * Manages one owned block of message memory: Append grows it through CheckSize, which gets the new
 * block before freeing the old one, so a failed allocation loses nothing.
 */
#include "net/MsgBuffItem.h"

#include <cstring>
#include <limits>
#include <utility>

#include "net/NetMemory.h"

bool MsgBuffItem::CheckSize(int32_t n) {
    if (n <= capacity) return true;
    char* grown = static_cast<char*>(MsgMemAlloc(static_cast<size_t>(n)));
    if (grown == nullptr) return false;
    if (length > 0) memcpy(grown, data, static_cast<size_t>(length));
    MsgMemFree(data);
    data = grown;
    capacity = n;
    return true;
}

// n may be larger or smaller than the present capacity; on failure the old content stays.
bool MsgBuffItem::ReduceSize(int32_t n) {
    char* fresh = static_cast<char*>(MsgMemAlloc(static_cast<size_t>(n)));
    if (fresh == nullptr) return false;
    MsgMemFree(data);
    data = fresh;
    capacity = n;
    length = 0;
    return true;
}

void MsgBuffItem::Clear() {
    MsgMemFree(data);
    data = nullptr;
    capacity = 0;
    length = 0;
}

bool MsgBuffItem::Append(const void* bytes, int32_t n) {
    if (n <= 0) return n == 0;
    int64_t needed = static_cast<int64_t>(length) + n;
    if (needed > std::numeric_limits<int32_t>::max()) return false;
    if (needed > capacity) {
        // Needing 30 bytes from empty goes 16, 25, 38. The + 1 matters for a capacity of 1, which
        // would otherwise stay at 1 forever.
        int64_t grown = capacity > 0 ? capacity : 16;
        while (grown < needed) grown = grown * 3 / 2 + 1;
        // needed was checked against the same limit, so the clamped size still holds it.
        if (grown > std::numeric_limits<int32_t>::max()) grown = std::numeric_limits<int32_t>::max();
        if (!CheckSize(static_cast<int32_t>(grown))) return false;
    }
    memcpy(data + length, bytes, static_cast<size_t>(n));
    length += n;
    return true;
}

void MsgBuffItem::Swap(MsgBuffItem& other) {
    std::swap(data, other.data);
    std::swap(capacity, other.capacity);
    std::swap(length, other.length);
}

#pragma once
// A growable byte buffer in message memory.
#include <cstdint>

struct MsgBuffItem {
    char* data = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;

    MsgBuffItem() = default;
    ~MsgBuffItem() { Clear(); }
    MsgBuffItem(const MsgBuffItem&) = delete;
    MsgBuffItem& operator=(const MsgBuffItem&) = delete;

    // Grows the capacity to exactly n when it is smaller, keeping the used bytes.
    // False when memory is exhausted (the buffer is unchanged).
    bool CheckSize(int32_t n);
    // Replaces the storage by a fresh block of n bytes, discarding the content.
    bool ReduceSize(int32_t n);
    // Frees the storage; capacity and length become 0.
    void Clear();
    // Appends n bytes, multiplying the capacity by 1.5 until they fit. False
    // (nothing appended) when the buffer would pass 2 GiB or memory is exhausted.
    bool Append(const void* bytes, int32_t n);
    // Exchanges storage with other.
    void Swap(MsgBuffItem& other);
};

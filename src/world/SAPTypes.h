#pragma once
// The plain records of the sweep-and-prune broad phase: boxes, endpoints,
// pairs and the integer keys that stand in for float coordinates.
#include <cstdint>
#include <cstring>

namespace SweepAndPrune {

// Box ids are 16-bit: at most this many boxes exist at once.
constexpr uint32_t kMaxBoxes = 65536;
// The id AddObject answers when no id is left.
constexpr uint32_t kInvalidId = 0xFFFFFFFFu;

// An axis-aligned box in world units.
struct AABB {
    float min[3];
    float max[3];
};

// Maps a float to an unsigned key with the same order: negatives are
// complemented, everything else gets its sign bit set. -0 is taken as +0 so
// that equal coordinates always give equal keys.
inline uint32_t EncodeFloat(float value) {
    if (value == 0.0f) value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// The encoded bounds of one axis.
struct InnerAABB {
    uint32_t min;
    uint32_t max;
};

// Encodes one axis. An axis thinner than 0.000001 is widened to 0.001 so no
// box is flat; bounds that still come out reversed (NaN) collapse onto min.
inline InnerAABB EncodeAxis(float min, float max) {
    if (max - min <= 0.000001f) max = min + 0.001f;
    InnerAABB keys{EncodeFloat(min), EncodeFloat(max)};
    if (keys.max < keys.min) keys.max = keys.min;
    return keys;
}

// One entry of an axis array: the key and the box id, the top bit of data
// marking a maximum endpoint.
struct SAPEndPoint {
    static constexpr uint32_t kMaxFlag = 0x80000000u;
    uint32_t key;
    uint32_t data;

    uint32_t Id() const { return data & ~kMaxFlag; }
    bool IsMax() const { return (data & kMaxFlag) != 0; }
};

// One box. Positions index the three axis arrays and follow every shift;
// the keys are kept beside them so overlap tests need no array lookups.
struct SAPBox {
    uint32_t minPos[3];
    uint32_t maxPos[3];
    uint32_t minKey[3];
    uint32_t maxKey[3];
    uint16_t group;
    uint16_t mask;
    uint32_t id;
    void* userData;
};

// A box waiting for insertion: its id and its bounds.
struct CreateData {
    uint32_t id;
    AABB aabb;
};

// Two overlapping boxes, id0 < id1, objects in id order.
struct Pair {
    enum Flag : uint8_t {
        kRemoved = 1,    // the overlap has ended
        kDirty = 2,      // the key is in the change set
        kNew = 4,        // its creation has not been reported yet
        kAllocated = 8,  // just made by the pair manager
    };
    uint16_t id0;
    uint16_t id1;
    const void* object0;
    const void* object1;
    void* userData;
    uint8_t flags;
};

// The key of a pair: (id0 << 16) | id1 with the smaller id first.
inline uint32_t GetKey(uint32_t id0, uint32_t id1) {
    return id0 < id1 ? (id0 << 16) | id1 : (id1 << 16) | id0;
}

// Whether two boxes may pair: each one's group meets the other's mask.
inline bool GroupsMatch(uint16_t group0, uint16_t mask0, uint16_t group1, uint16_t mask1) {
    return (group0 & mask1) != 0 && (mask0 & group1) != 0;
}

}  // namespace SweepAndPrune

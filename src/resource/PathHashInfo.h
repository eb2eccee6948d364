#pragma once
// The identity of a resource: three 32-bit hashes of its normalized path.
#include <cstdint>
#include <tuple>

struct PathHashInfo {
    uint32_t hash0;
    uint32_t hash1;
    uint32_t hash2;

    // Lexicographic on (hash0, hash1, hash2), so the record can key ordered maps.
    friend bool operator<(const PathHashInfo& a, const PathHashInfo& b) {
        return std::tie(a.hash0, a.hash1, a.hash2) < std::tie(b.hash0, b.hash1, b.hash2);
    }
    // Two paths name the same resource exactly when all three hashes agree.
    friend bool operator==(const PathHashInfo& a, const PathHashInfo& b) {
        return a.hash0 == b.hash0 && a.hash1 == b.hash1 && a.hash2 == b.hash2;
    }
    friend bool operator!=(const PathHashInfo& a, const PathHashInfo& b) { return !(a == b); }
};
static_assert(sizeof(PathHashInfo) == 12);

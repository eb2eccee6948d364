#pragma once
// Reads skeleton chunk files (bones, animations, tracks, keys) into a
// CCSkeleton. A file the reader cannot follow leaves the skeleton empty, with
// one level-1 line naming the cause.
#include <cstddef>
#include <cstdint>
#include <string>

class CCSkeleton;

enum SkeletonChunkId : uint16_t {
    SKELETON_BONE = 0x2000,
    SKELETON_ANIMATION = 0x4000,
    SKELETON_ANIMATION_TRACK = 0x4100,
    SKELETON_ANIMATION_TRACK_KEYFRAME = 0x4110,
};

class CCSkeletonSerializer {
public:
    static constexpr const char* kVersion = "[Serializer_v1.10]";

    // False when the import ended early; the skeleton is then empty. The
    // version line is kept but not compared.
    bool importSkeleton(const uint8_t* data, size_t size, CCSkeleton* skeleton);
    // Why the last import ended early (empty when it did not).
    const std::string& GetError() const { return error_; }

private:
    std::string error_;
};

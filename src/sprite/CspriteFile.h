#pragma once
// The packed sprite file (".csprite"): pictures plus named frame animations cut
// out of them. The file comes from the resource server, so the reader checks
// every offset, count and size against the buffer before it reads a byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace csprite {

constexpr size_t kHeaderSize = 141;
constexpr size_t kImageRecordSize = 19;
constexpr size_t kAnimationRecordSize = 164;
constexpr size_t kFrameRecordSize = 47;
constexpr size_t kAliasRecordSize = 128;
constexpr size_t kHitGroupHeadSize = 73;
constexpr size_t kHitRectSize = 16;
constexpr size_t kNameSize = 64;
constexpr int32_t kVersion = 2;

// Offsets of the header fields the reader uses.
namespace field {
constexpr size_t kMagic = 0, kVersion = 4, kScale = 64, kHasHits = 72, kAnimationCount = 73, kAliasCount = 75,
                 kImageCount = 79, kAnimations = 81, kFrames = 89, kAliases = 97, kImages = 113, kData = 121,
                 kHitCount = 129, kHits = 133, kHitsPresent = 137;
}

// One picture: its colour bytes and, when present, its alpha bytes, as ranges
// of the file (absolute offsets, already checked).
struct ImageRecord {
    bool hasAlpha = false;
    uint32_t colourOffset = 0, colourSize = 0;  // from the data area, as stored
    uint32_t alphaOffset = 0, alphaSize = 0;
    size_t colourAt = 0, alphaAt = 0;  // absolute positions in the file
};

struct FrameRecord {
    float left = 0, top = 0;  // fractions of the picture's width and height
    float offsetX = 0, offsetY = 0;
    int16_t width = 0, height = 0;  // may be negative (mirrors that axis)
    uint32_t playTime = 0;          // ms, for loop type 3
    uint16_t image = 0;             // below the image count
};

struct AnimationRecord {
    std::string name;
    bool mirror = false;
    std::string mirrorName;
    uint8_t loopType = 0;
    uint32_t unitMs = 0;
    int16_t sortX = 0, sortY = 0;
    uint32_t firstFrame = 0;  // byte offset from the frame records
    std::vector<FrameRecord> frames;
};

struct AliasRecord {
    std::string alias, target;
};

struct HitRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct HitGroup {
    std::string name;  // the animation it belongs to
    uint32_t value = 0;
    uint8_t flag = 0;
    std::vector<HitRect> rects;
};

struct File {
    int32_t version = 0;
    uint32_t scale = 0;  // hundredths; 0 means 1.0
    uint32_t animationsOffset = 0, framesOffset = 0, aliasesOffset = 0, imagesOffset = 0, dataOffset = 0,
             hitsOffset = 0;
    bool hasHits = false;  // both presence fields set
    std::vector<ImageRecord> images;
    std::vector<AnimationRecord> animations;
    std::vector<AliasRecord> aliases;
    std::vector<HitGroup> hits;

    // The frame scale as a factor.
    double ScaleFactor() const { return scale == 0 ? 1.0 : scale / 100.0; }
};

// Reads bytes into *out. False with *check naming the first check that failed
// ("magic", "version", "image records", "frame records of walk", ...).
bool Read(const uint8_t* bytes, size_t length, File* out, std::string* check);

// A 64-byte name field: up to its first zero byte, or all 64 bytes.
std::string ReadName(const uint8_t* field);

}  // namespace csprite

/*
 * Parses little-endian bytes into a File: the header first, then images, animations, aliases and,
 * when flagged, hit groups. Images must come before animations, because each frame's image index
 * is checked against the image list already read. Every table reader proves a range with Fits
 * before touching it, and the first failure goes through Fail, which names the check and ends the
 * read. On failure *out keeps whatever was read up to then, so only a true result makes it usable.
 * Picture bytes are not copied: image records hold positions in the caller's buffer, which is
 * needed for as long as the pictures are.
 */
#include "sprite/CspriteFile.h"

#include <cstring>

namespace csprite {
namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 34 12 reads
// as 0x1234.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Copies the bit pattern, so 00 00 80 3F reads as 1.0. Reading through a cast pointer would break
// the aliasing rules.
float F32(const uint8_t* p) {
    const uint32_t bits = U32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// offset + size within length, in 64-bit arithmetic (no 32-bit wrap can pass).
bool Fits(uint64_t offset, uint64_t size, uint64_t length) {
    // The first test keeps the subtraction from wrapping. With length 100, offset 90 and size 20,
    // only 10 bytes remain, so the range is refused.
    return offset <= length && size <= length - offset;
}

bool Fail(std::string* check, const std::string& what) {
    if (check) *check = what;
    return false;
}

bool ReadImages(const uint8_t* bytes, size_t length, File* file, uint16_t count, std::string* check) {
    if (!Fits(file->imagesOffset, uint64_t{count} * kImageRecordSize, length)) return Fail(check, "image records");
    if (file->dataOffset > length) return Fail(check, "data area");
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* r = bytes + file->imagesOffset + size_t{i} * kImageRecordSize;
        ImageRecord image;
        image.hasAlpha = r[2] != 0;
        image.colourOffset = U32(r + 3);
        image.colourSize = U32(r + 7);
        image.alphaOffset = U32(r + 11);
        image.alphaSize = U32(r + 15);
        // Stored picture offsets count from the data area: data at 300 and a stored 50 give
        // position 350. The sum is taken in 64 bits so that two large 32-bit values cannot wrap to
        // a small one.
        const uint64_t colourAt = uint64_t{file->dataOffset} + image.colourOffset;
        if (!Fits(colourAt, image.colourSize, length)) return Fail(check, "colour picture " + std::to_string(i));
        image.colourAt = static_cast<size_t>(colourAt);
        // Without the flag the alpha range is not checked and alphaAt stays 0, so hasAlpha must be
        // tested before either is used.
        if (image.hasAlpha) {
            const uint64_t alphaAt = uint64_t{file->dataOffset} + image.alphaOffset;
            if (!Fits(alphaAt, image.alphaSize, length)) return Fail(check, "alpha picture " + std::to_string(i));
            image.alphaAt = static_cast<size_t>(alphaAt);
        }
        file->images.push_back(image);
    }
    return true;
}

bool ReadAnimations(const uint8_t* bytes, size_t length, File* file, uint16_t count, std::string* check) {
    if (!Fits(file->animationsOffset, uint64_t{count} * kAnimationRecordSize, length))
        return Fail(check, "animation records");
    if (file->framesOffset > length) return Fail(check, "frame records");
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* r = bytes + file->animationsOffset + size_t{i} * kAnimationRecordSize;
        AnimationRecord anim;
        anim.name = ReadName(r);
        anim.mirror = r[64] != 0;
        anim.mirrorName = ReadName(r + 65);
        anim.loopType = r[130];
        anim.unitMs = U32(r + 131);
        // The two bytes are a signed value: FF FF becomes -1.
        anim.sortX = static_cast<int16_t>(U16(r + 151));
        anim.sortY = static_cast<int16_t>(U16(r + 153));
        const uint8_t frameCount = r[155];
        anim.firstFrame = U32(r + 156);
        // firstFrame is in bytes, not frames: an animation stored after three others' frames has 3
        // * 47 = 141 here.
        const uint64_t at = uint64_t{file->framesOffset} + anim.firstFrame;
        if (!Fits(at, uint64_t{frameCount} * kFrameRecordSize, length))
            return Fail(check, "frame records of " + anim.name);
        for (uint8_t f = 0; f < frameCount; ++f) {
            const uint8_t* q = bytes + at + size_t{f} * kFrameRecordSize;
            FrameRecord frame;
            frame.left = F32(q);
            frame.top = F32(q + 4);
            frame.offsetX = F32(q + 16);
            frame.offsetY = F32(q + 20);
            frame.width = static_cast<int16_t>(U16(q + 33));
            frame.height = static_cast<int16_t>(U16(q + 35));
            frame.playTime = U32(q + 41);
            frame.image = U16(q + 45);
            // Later code may index the image list with frame.image because of this test; a file
            // with no images cannot have any frames.
            if (frame.image >= file->images.size())
                return Fail(check, "image index of " + anim.name + " frame " + std::to_string(f));
            anim.frames.push_back(frame);
        }
        file->animations.push_back(std::move(anim));
    }
    return true;
}

bool ReadAliases(const uint8_t* bytes, size_t length, File* file, uint16_t count, std::string* check) {
    if (!Fits(file->aliasesOffset, uint64_t{count} * kAliasRecordSize, length)) return Fail(check, "alias records");
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* r = bytes + file->aliasesOffset + size_t{i} * kAliasRecordSize;
        file->aliases.push_back(AliasRecord{ReadName(r), ReadName(r + kNameSize)});
    }
    return true;
}

bool ReadHits(const uint8_t* bytes, size_t length, File* file, uint32_t count, std::string* check) {
    // Hit groups vary in length, so each position is known only after the group before it: one
    // with two rectangles takes 73 + 2 * 16 = 105 bytes.
    uint64_t at = file->hitsOffset;
    for (uint32_t i = 0; i < count; ++i) {
        if (!Fits(at, kHitGroupHeadSize, length)) return Fail(check, "hit group " + std::to_string(i));
        const uint8_t* g = bytes + at;
        HitGroup group;
        group.name = ReadName(g);
        const uint32_t rects = U32(g + 64);
        group.value = U32(g + 68);
        group.flag = g[72];
        const uint64_t rectsAt = at + kHitGroupHeadSize;
        // Must stay ahead of the reserve below, so that a count the file cannot hold fails before
        // memory is requested for it.
        if (!Fits(rectsAt, uint64_t{rects} * kHitRectSize, length))
            return Fail(check, "hit rectangles of " + group.name);
        group.rects.reserve(rects);
        for (uint32_t k = 0; k < rects; ++k) {
            const uint8_t* r = bytes + rectsAt + uint64_t{k} * kHitRectSize;
            group.rects.push_back(HitRect{U32(r), U32(r + 4), U32(r + 8), U32(r + 12)});
        }
        at = rectsAt + uint64_t{rects} * kHitRectSize;
        file->hits.push_back(std::move(group));
    }
    return true;
}

}  // namespace

std::string ReadName(const uint8_t* field) {
    size_t n = 0;
    while (n < kNameSize && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

bool Read(const uint8_t* bytes, size_t length, File* out, std::string* check) {
    *out = File();
    // Eight bytes cover the magic and the version, so a short file of another version is reported
    // as "version" rather than "header".
    if (!bytes || length < 8 || std::memcmp(bytes, "TNES", 4) != 0) return Fail(check, "magic");
    out->version = static_cast<int32_t>(U32(bytes + field::kVersion));
    if (out->version != kVersion) return Fail(check, "version");
    if (length < kHeaderSize) return Fail(check, "header");
    out->scale = U32(bytes + field::kScale);
    out->animationsOffset = U32(bytes + field::kAnimations);
    out->framesOffset = U32(bytes + field::kFrames);
    out->aliasesOffset = U32(bytes + field::kAliases);
    out->imagesOffset = U32(bytes + field::kImages);
    out->dataOffset = U32(bytes + field::kData);
    out->hitsOffset = U32(bytes + field::kHits);
    out->hasHits = bytes[field::kHasHits] != 0 && U32(bytes + field::kHitsPresent) != 0;
    if (!ReadImages(bytes, length, out, U16(bytes + field::kImageCount), check)) return false;
    if (!ReadAnimations(bytes, length, out, U16(bytes + field::kAnimationCount), check)) return false;
    if (!ReadAliases(bytes, length, out, U16(bytes + field::kAliasCount), check)) return false;
    // When the presence fields are not both set, the hit count and offset are ignored, whatever
    // they contain.
    if (out->hasHits && !ReadHits(bytes, length, out, U32(bytes + field::kHitCount), check)) return false;
    return true;
}

}  // namespace csprite

/*
 * Builds the file in two passes: section sizes are added up to give each section's start, then one
 * zero-filled buffer is allocated and every section is written in place. Sections follow one
 * another without gaps. The header stores absolute starts, while picture and frame positions in
 * the records are relative to the data area and the frame table. The record offsets used here must
 * match those in the reader, so a layout change has to be made on both sides.
 */
#include "sprite/CspriteWriter.h"

#include <cstring>

namespace csprite {
namespace {

// Low byte first, as the reader expects; at + 1 must lie inside the buffer, which is never grown
// here.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutFloat(std::vector<uint8_t>& out, size_t at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Put32(out, at, bits);
}

// Copies at most 63 bytes and writes no terminator: the zero after the name comes from the
// buffer's initial fill. A name of 70 characters keeps its first 63.
void PutName(std::vector<uint8_t>& out, size_t at, const std::string& name) {
    std::memcpy(out.data() + at, name.data(), name.size() < kNameSize - 1 ? name.size() : kNameSize - 1);
}

}  // namespace

std::vector<uint8_t> Write(const File& file, const std::vector<PictureBytes>& pictures) {
    size_t frameCount = 0;
    // All animations share one frame table, so its size needs the total over all of them.
    for (const AnimationRecord& anim : file.animations) frameCount += anim.frames.size();
    size_t hitBytes = 0;
    for (const HitGroup& group : file.hits) hitBytes += kHitGroupHeadSize + group.rects.size() * kHitRectSize;

    // For one picture, one animation of two frames, no aliases and no hits: images start at 141,
    // animations at 160, frames at 324, and aliases, hits and data all at 418.
    const size_t images = kHeaderSize;
    const size_t animations = images + pictures.size() * kImageRecordSize;
    const size_t frames = animations + file.animations.size() * kAnimationRecordSize;
    const size_t aliases = frames + frameCount * kFrameRecordSize;
    const size_t hits = aliases + file.aliases.size() * kAliasRecordSize;
    const size_t data = hits + hitBytes;
    size_t dataBytes = 0;
    for (const PictureBytes& p : pictures) dataBytes += p.colour.size() + p.alpha.size();

    // The zero fill matters: name padding, the mirror name of an unmirrored animation and the
    // alpha range of a picture without alpha are never written below.
    std::vector<uint8_t> out(data + dataBytes, 0);
    std::memcpy(out.data(), "TNES", 4);
    Put32(out, field::kVersion, kVersion);
    Put32(out, field::kScale, file.scale);
    // Drives both presence fields, since the reader takes hit groups only when both are nonzero.
    const bool withHits = !file.hits.empty();
    out[field::kHasHits] = withHits ? 1 : 0;
    Put16(out, field::kAnimationCount, static_cast<uint16_t>(file.animations.size()));
    Put16(out, field::kAliasCount, static_cast<uint16_t>(file.aliases.size()));
    Put16(out, field::kImageCount, static_cast<uint16_t>(pictures.size()));
    Put32(out, field::kAnimations, static_cast<uint32_t>(animations));
    Put32(out, field::kFrames, static_cast<uint32_t>(frames));
    Put32(out, field::kAliases, static_cast<uint32_t>(aliases));
    Put32(out, field::kImages, static_cast<uint32_t>(images));
    Put32(out, field::kData, static_cast<uint32_t>(data));
    Put32(out, field::kHitCount, static_cast<uint32_t>(file.hits.size()));
    Put32(out, field::kHits, static_cast<uint32_t>(hits));
    Put32(out, field::kHitsPresent, withHits ? 1 : 0);

    // Runs on across pictures: if the first has 100 colour and 40 alpha bytes, the second one's
    // colour is stored as offset 140.
    size_t dataAt = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const size_t r = images + i * kImageRecordSize;
        const PictureBytes& p = pictures[i];
        out[r + 2] = p.alpha.empty() ? 0 : 1;
        Put32(out, r + 3, static_cast<uint32_t>(dataAt));
        Put32(out, r + 7, static_cast<uint32_t>(p.colour.size()));
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!p.colour.empty()) std::memcpy(out.data() + data + dataAt, p.colour.data(), p.colour.size());
        dataAt += p.colour.size();
        if (!p.alpha.empty()) {
            Put32(out, r + 11, static_cast<uint32_t>(dataAt));
            Put32(out, r + 15, static_cast<uint32_t>(p.alpha.size()));
            std::memcpy(out.data() + data + dataAt, p.alpha.data(), p.alpha.size());
            dataAt += p.alpha.size();
        }
    }

    // Counts frames over all animations and is not reset between them. After a first animation of
    // two frames, the next stores 2 * 47 = 94 as its first frame.
    size_t frameAt = 0;
    for (size_t i = 0; i < file.animations.size(); ++i) {
        const AnimationRecord& anim = file.animations[i];
        const size_t r = animations + i * kAnimationRecordSize;
        PutName(out, r, anim.name);
        out[r + 64] = anim.mirror ? 1 : 0;
        if (anim.mirror) PutName(out, r + 65, anim.mirrorName);
        out[r + 130] = anim.loopType;
        Put32(out, r + 131, anim.unitMs);
        // The cast keeps the bits of a negative value: -5 is written as FB FF and the reader turns
        // it back into -5.
        Put16(out, r + 151, static_cast<uint16_t>(anim.sortX));
        Put16(out, r + 153, static_cast<uint16_t>(anim.sortY));
        out[r + 155] = static_cast<uint8_t>(anim.frames.size());
        Put32(out, r + 156, static_cast<uint32_t>(frameAt * kFrameRecordSize));
        for (const FrameRecord& f : anim.frames) {
            const size_t q = frames + frameAt * kFrameRecordSize;
            PutFloat(out, q, f.left);
            PutFloat(out, q + 4, f.top);
            PutFloat(out, q + 16, f.offsetX);
            PutFloat(out, q + 20, f.offsetY);
            Put16(out, q + 33, static_cast<uint16_t>(f.width));
            Put16(out, q + 35, static_cast<uint16_t>(f.height));
            Put32(out, q + 41, f.playTime);
            Put16(out, q + 45, f.image);
            ++frameAt;
        }
    }

    for (size_t i = 0; i < file.aliases.size(); ++i) {
        const size_t r = aliases + i * kAliasRecordSize;
        PutName(out, r, file.aliases[i].alias);
        PutName(out, r + kNameSize, file.aliases[i].target);
    }

    // Groups have no stored offsets, so g must advance by exactly each head and rectangle written;
    // after the last group it equals the start of the data area.
    size_t g = hits;
    for (const HitGroup& group : file.hits) {
        PutName(out, g, group.name);
        Put32(out, g + 64, static_cast<uint32_t>(group.rects.size()));
        Put32(out, g + 68, group.value);
        out[g + 72] = group.flag;
        g += kHitGroupHeadSize;
        for (const HitRect& rect : group.rects) {
            Put32(out, g, rect.x);
            Put32(out, g + 4, rect.y);
            Put32(out, g + 8, rect.width);
            Put32(out, g + 12, rect.height);
            g += kHitRectSize;
        }
    }
    return out;
}

}  // namespace csprite

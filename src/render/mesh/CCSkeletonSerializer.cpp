/*
 * Fills a skeleton from a chunk stream held in memory. After the file header, Import() hands each
 * top-level bone or animation chunk to its reader; an animation reads its tracks, and a track its
 * keys, through nested ReadWhile() loops that give back the first header they do not want. The
 * helpers share one Serializer, and a false from any of them ends the import. importSkeleton()
 * clears the skeleton before reading and again after a failure.
 */
#include "render/mesh/CCSkeletonSerializer.h"

#include <cmath>
#include <string>

#include "diag/Log.h"
#include "render/mesh/CCSkeleton.h"
#include "render/mesh/Serializer.h"

namespace {

bool ReadVec3(Serializer& s, Vec3* v) {
    float f[3];
    if (!s.readFloats(f, 3)) return false;
    *v = Vec3{f[0], f[1], f[2]};
    return true;
}

bool ReadQuat(Serializer& s, Quat* q) {
    float f[4];
    if (!s.readFloats(f, 4)) return false;
    *q = Quat{f[0], f[1], f[2], f[3]};
    return true;
}

bool ReadBone(Serializer& s, CCSkeleton* skeleton) {
    uint16_t handle = 0;
    Vec3 position, scale;
    Quat orientation;
    if (!s.readShorts(&handle, 1) || !ReadVec3(s, &position) || !ReadQuat(s, &orientation) || !ReadVec3(s, &scale))
        return false;
    // Created only once the whole record is read, so a short one adds no bone.
    CCBone* bone = skeleton->createBone(handle);
    bone->setPosition(position);
    bone->setOrientation(orientation);
    bone->setScale(scale);
    return true;
}

bool ReadKeyFrame(Serializer& s, NodeAnimationTrack* track) {
    float time = 0;
    Quat rotation;
    Vec3 translation, scale;
    if (!s.readFloats(&time, 1) || !ReadQuat(s, &rotation) || !ReadVec3(s, &translation) || !ReadVec3(s, &scale))
        return false;
    // A NaN compares false with everything and would break the time order that createKeyFrame()
    // and the key time list search by.
    if (!std::isfinite(time)) return s.fail("keyframe", "time is not a number"), false;
    CCTransformKeyFrame* key = track->createKeyFrame(time);
    key->rotation = rotation;
    key->translation = translation;
    key->scale = scale;
    return true;
}

// Reads the chunks of id that follow; the first other header is un-read.
// False only when the reader failed.
template <class F>
bool ReadWhile(Serializer& s, uint16_t wanted, F&& read) {
    uint16_t id = 0;
    uint32_t length = 0;
    for (;;) {
        if (s.eof()) return true;
        if (!s.readChunk(&id, &length)) return false;
        if (id != wanted) {
            // Steps back over the six header bytes so that the enclosing loop reads this header
            // again: a new track ends the previous track's keys this way.
            s.unreadChunk();
            return true;
        }
        if (!read()) return false;
    }
}

bool ReadAnimation(Serializer& s, CCSkeleton* skeleton) {
    const std::string name = s.readString();
    float length = 0;
    if (!s.readFloats(&length, 1)) return false;
    if (!std::isfinite(length)) return s.fail("animation", name + ": length is not a number"), false;
    CCSkeletonAnimation* animation = skeleton->createAnimation(name, length);
    return ReadWhile(s, SKELETON_ANIMATION_TRACK, [&] {
        uint16_t bone = 0;
        if (!s.readShorts(&bone, 1)) return false;
        // A bone named twice in one animation gets the same track, and its keys are merged by
        // time.
        NodeAnimationTrack* track = animation->createNodeTrack(bone);
        return ReadWhile(s, SKELETON_ANIMATION_TRACK_KEYFRAME, [&] { return ReadKeyFrame(s, track); });
    });
}

bool Import(Serializer& s, CCSkeleton* skeleton) {
    std::string version;
    if (!s.readFileHeader(&version)) return false;
    skeleton->SetVersion(version);
    uint16_t id = 0;
    uint32_t length = 0;
    while (!s.eof()) {
        if (!s.readChunk(&id, &length)) return false;
        if (id == SKELETON_BONE) {
            if (!ReadBone(s, skeleton)) return false;
        } else if (id == SKELETON_ANIMATION) {
            if (!ReadAnimation(s, skeleton)) return false;
        } else {
            // Only bones and animations follow the header; anything else is skipped whole.
            s.skip(static_cast<long>(length) - Serializer::kStreamOverheadSize);
        }
    }
    return true;
}

}  // namespace

bool CCSkeletonSerializer::importSkeleton(const uint8_t* data, size_t size, CCSkeleton* skeleton) {
    skeleton->Clear();
    Serializer s(data, size);
    const bool ok = Import(s, skeleton);
    error_ = s.error();
    if (ok) {
        // Has to wait until all bones are read and placed.
        skeleton->SetBindingPose();
        return true;
    }
    // Drops the bones and animations read before the failure.
    skeleton->Clear();
    CCLog(3, "CCSkeletonSerializer: %s stays empty", skeleton->GetName().c_str());
    return false;
}

#pragma once
// Keyframe animations of a skeleton: one track per animated bone, each a
// list of keys sorted by time, and the animation's list of every key time so
// that a time is looked up once for all its tracks.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/mesh/SkeletonMath.h"

class CCSkeleton;

struct CCTransformKeyFrame {
    float time = 0;
    Vec3 translation;
    Vec3 scale{1, 1, 1};
    Quat rotation;
};

// Where a time falls in an animation: the time within one length and the
// position of the first key time not below it.
struct TimeIndex {
    float time = 0;
    size_t keyIndex = 0;
};

class CCSkeletonAnimation;

class AnimationTrack {
public:
    virtual ~AnimationTrack() = default;
};

class NodeAnimationTrack : public AnimationTrack {
public:
    NodeAnimationTrack(CCSkeletonAnimation* parent, uint16_t bone) : parent_(parent), bone_(bone) {}

    uint16_t getHandle() const { return bone_; }
    // Inserted by time (after keys of the same time).
    CCTransformKeyFrame* createKeyFrame(float time);
    const std::vector<CCTransformKeyFrame>& getKeyFrames() const { return keys_; }
    // The pose between the two keys around index.time.
    CCTransformKeyFrame getInterpolatedKeyFrame(const TimeIndex& index) const;
    // Sets the track's bone in skeleton to the pose at index, by weight.
    void applyToBone(CCSkeleton* skeleton, const TimeIndex& index, float weight) const;
    // Maps each of the animation's key times to this track's keys.
    void buildKeyFrameIndexMap(const std::vector<float>& keyTimes) const;

private:
    CCSkeletonAnimation* parent_;
    uint16_t bone_;
    std::vector<CCTransformKeyFrame> keys_;
    mutable std::vector<size_t> keyIndexMap_;
};

class CCSkeletonAnimation {
public:
    CCSkeletonAnimation(const std::string& name, float length) : name_(name), length_(length) {}

    const std::string& getName() const { return name_; }
    float getLength() const { return length_; }
    // The track of bone, made on first use.
    NodeAnimationTrack* createNodeTrack(uint16_t bone);
    const std::map<uint16_t, std::unique_ptr<NodeAnimationTrack>>& getNodeTracks() const { return tracks_; }
    // A time wrapped into one length (0 for a length of 0 or less) and its key index.
    TimeIndex _getTimeIndex(float time) const;
    // Applies every track at time to skeleton's bones; mask: one weight per bone, or null.
    void apply(CCSkeleton* skeleton, float time, float weight, const std::vector<float>* mask) const;
    const std::vector<float>& getKeyTimes() const;
    // A key was added to one of the tracks: the key time list and every
    // track's index map are rebuilt before the next lookup.
    void _keyFrameListChanged() { keysDirty_ = true; }

private:
    void rebuildKeyTimes() const;

    std::string name_;
    float length_;
    std::map<uint16_t, std::unique_ptr<NodeAnimationTrack>> tracks_;
    mutable std::vector<float> keyTimes_;
    mutable bool keysDirty_ = false;
};

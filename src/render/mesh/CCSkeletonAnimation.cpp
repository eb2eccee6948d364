/*
 * Stores keyframe tracks and samples them to pose a skeleton's bones. apply() turns a time into
 * one TimeIndex by searching the merged list of all tracks' key times, and each track translates
 * that index to its own keys through a precomputed map before interpolating. The list and the maps
 * are caches: adding a key or asking for a track marks them stale, and getKeyTimes() rebuilds
 * them, even from const calls.
 */
#include "render/mesh/CCSkeletonAnimation.h"

#include <algorithm>
#include <cmath>

#include "render/mesh/CCSkeleton.h"

CCTransformKeyFrame* NodeAnimationTrack::createKeyFrame(float time) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const CCTransformKeyFrame& k) { return t < k.time; });
    // Inserting may move the stored keys, so a pointer returned earlier must not be used after
    // this.
    at = keys_.insert(at, CCTransformKeyFrame{});
    at->time = time;
    parent_->_keyFrameListChanged();
    return &*at;
}

void NodeAnimationTrack::buildKeyFrameIndexMap(const std::vector<float>& keyTimes) const {
    keyIndexMap_.resize(keyTimes.size());
    // Both lists ascend, so own only moves forward. Own keys at 0 and 1 against times 0, 0.5 and 1
    // give 0, 1, 1; a time past the last own key gives keys_.size().
    size_t own = 0;
    for (size_t i = 0; i < keyTimes.size(); ++i) {
        while (own < keys_.size() && keys_[own].time < keyTimes[i]) ++own;
        keyIndexMap_[i] = own;
    }
}

CCTransformKeyFrame NodeAnimationTrack::getInterpolatedKeyFrame(const TimeIndex& index) const {
    const float length = parent_->getLength();
    if (keys_.empty()) return CCTransformKeyFrame{};
    // Without a length there is no time to move through: the first key holds.
    if (!(length > 0)) return keys_.front();
    parent_->getKeyTimes();  // brings the index map up to date
    const float t = index.time;
    size_t i = index.keyIndex < keyIndexMap_.size() ? keyIndexMap_[index.keyIndex] : keys_.size();
    const CCTransformKeyFrame* first;
    const CCTransformKeyFrame* second;
    float t1, t2;
    if (i >= keys_.size()) {
        // Past the last key: towards the first, taken one length later.
        first = &keys_.back();
        second = &keys_.front();
        t1 = first->time;
        // With length 2 and keys at 0.5 and 1.5, time 1.75 lies between 1.5 and 2.5, so f becomes
        // 0.25.
        t2 = second->time + length;
    } else {
        second = &keys_[i];
        t2 = second->time;
        if (t2 > t) {
            // Before the first key: from the last, taken one length earlier.
            first = i ? &keys_[i - 1] : &keys_.back();
            t1 = i ? first->time : first->time - length;
        } else {
            first = second;
            t1 = t2;
        }
    }
    CCTransformKeyFrame out = *first;
    out.time = t;
    // Equal times leave no span to divide by; the first key's pose stands.
    if (t1 == t2) return out;
    const float f = (t - t1) / (t2 - t1);
    if (f == 0) return out;
    out.rotation = Nlerp(first->rotation, second->rotation, f);
    out.translation = first->translation + (second->translation - first->translation) * f;
    out.scale = first->scale + (second->scale - first->scale) * f;
    return out;
}

void NodeAnimationTrack::applyToBone(CCSkeleton* skeleton, const TimeIndex& index, float weight) const {
    if (keys_.empty() || weight == 0) return;
    CCBone* bone = skeleton->getBone(bone_);
    if (!bone) return;
    const CCTransformKeyFrame k = getInterpolatedKeyFrame(index);
    bone->setPosition(k.translation * weight);
    // The weight blends from neutral values, identity here and 1 for scale, so a scale of 3 at
    // weight 0.5 gives 2.
    bone->setOrientation(Nlerp(Quat{}, k.rotation, weight));
    Vec3 scale = k.scale;
    if (!(scale == Vec3{1, 1, 1}) && weight != 1) scale = Vec3{1, 1, 1} + (scale - Vec3{1, 1, 1}) * weight;
    bone->setScale(scale);
}

NodeAnimationTrack* CCSkeletonAnimation::createNodeTrack(uint16_t bone) {
    std::unique_ptr<NodeAnimationTrack>& track = tracks_[bone];
    if (!track) track = std::make_unique<NodeAnimationTrack>(this, bone);
    keysDirty_ = true;
    return track.get();
}

const std::vector<float>& CCSkeletonAnimation::getKeyTimes() const {
    if (keysDirty_) rebuildKeyTimes();
    return keyTimes_;
}

void CCSkeletonAnimation::rebuildKeyTimes() const {
    keysDirty_ = false;
    keyTimes_.clear();
    for (const auto& [bone, track] : tracks_)
        for (const CCTransformKeyFrame& k : track->getKeyFrames()) keyTimes_.push_back(k.time);
    std::sort(keyTimes_.begin(), keyTimes_.end());
    // unique() drops only neighbouring equals, so the sort has to come first.
    keyTimes_.erase(std::unique(keyTimes_.begin(), keyTimes_.end()), keyTimes_.end());
    for (const auto& [bone, track] : tracks_) track->buildKeyFrameIndexMap(keyTimes_);
}

TimeIndex CCSkeletonAnimation::_getTimeIndex(float time) const {
    TimeIndex index;
    // Time 5 in a length of 2 wraps to 1; a time that is not finite counts as 0.
    if (length_ > 0 && std::isfinite(time)) index.time = time - std::trunc(time / length_) * length_;
    const std::vector<float>& times = getKeyTimes();
    index.keyIndex = static_cast<size_t>(std::lower_bound(times.begin(), times.end(), index.time) - times.begin());
    return index;
}

void CCSkeletonAnimation::apply(CCSkeleton* skeleton, float time, float weight,
                                const std::vector<float>* mask) const {
    const TimeIndex index = _getTimeIndex(time);
    for (const auto& [bone, track] : tracks_) {
        float w = weight;
        // Bones past the end of the mask keep the full weight; a mask value of 0 leaves the bone
        // untouched.
        if (mask) w *= bone < mask->size() ? (*mask)[bone] : 1.f;
        track->applyToBone(skeleton, index, w);
    }
}

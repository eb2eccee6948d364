/*
 * Stores the bones and animations read by CCSkeletonSerializer and turns animation states into
 * bone matrices. For each frame setAnimationState must come before _getBoneMatrices, which only
 * reads the current pose. A SkeletonInstance poses its own bones but looks animations up in its
 * master, so entities sharing a skeleton do not disturb each other.
 */
#include "render/mesh/CCSkeleton.h"

#include <algorithm>
#include <cstring>

#include "render/mesh/CCMesh.h"
#include "render/mesh/CCSkeletonSerializer.h"

CCSkeleton::CCSkeleton(const std::string& name, ResObjManager* manager) : ResObj(name, manager) {
    SetOwnerCount(1);
}

CCBone* CCSkeleton::createBone(uint16_t handle) {
    // Handles may arrive in any order: handle 5 on a list of 2 grows it to 6 and leaves 2 to 4
    // null, so loops over bones_ must test for null.
    if (handle >= bones_.size()) bones_.resize(static_cast<size_t>(handle) + 1);
    bones_[handle] = std::make_unique<CCBone>(handle);
    return bones_[handle].get();
}

CCBone* CCSkeleton::getBone(uint16_t handle) const {
    return handle < bones_.size() ? bones_[handle].get() : nullptr;
}

CCSkeletonAnimation* CCSkeleton::createAnimation(const std::string& name, float length) {
    // Keeps names unique. Pointers to a replaced animation become invalid, and the new one goes to
    // the end of the list.
    removeAnimation(name);
    animations_.push_back(std::make_unique<CCSkeletonAnimation>(name, length));
    return animations_.back().get();
}

CCSkeletonAnimation* CCSkeleton::getAnimation(const std::string& name) const {
    for (const auto& a : animations_)
        if (a->getName() == name) return a.get();
    return nullptr;
}

CCSkeletonAnimation* CCSkeleton::getAnimation(size_t index) const {
    return index < animations_.size() ? animations_[index].get() : nullptr;
}

void CCSkeleton::removeAnimation(const std::string& name) {
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [&](const auto& a) { return a->getName() == name; }),
                      animations_.end());
}

void CCSkeleton::SetBindingPose() {
    for (auto& bone : bones_)
        if (bone) bone->setBindingPose();
}

void CCSkeleton::_initAnimationState(CCAnimationStateSet* set) const {
    set->removeAllAnimationStates();
    for (const auto& a : animations_) set->createAnimationState(a->getName(), 0, a->getLength());
}

void CCSkeleton::_refreshAnimationState(CCAnimationStateSet* set) const {
    for (const auto& a : animations_) {
        CCAnimationState* state = set->getAnimationState(a->getName());
        if (!state) {
            set->createAnimationState(a->getName(), 0, a->getLength());
            continue;
        }
        state->setLength(a->getLength());
        // A state at time 5 whose animation now lasts 3 moves to 3.
        state->setTimePosition(std::min(state->getTimePosition(), a->getLength()));
    }
}

void CCSkeleton::setAnimationState(const CCAnimationStateSet& set) {
    float total = 0;
    for (const CCAnimationState* state : set.getEnabledAnimationStates())
        if (getAnimation(state->getAnimationName())) total += state->getWeight();
    // Weights are scaled down only when they exceed 1 together: 1 and 1 become 0.5 each, while
    // 0.25 and 0.5 stay. States without an animation here do not count.
    const float factor = total > 1 ? 1 / total : 1;
    for (const CCAnimationState* state : set.getEnabledAnimationStates()) {
        const CCSkeletonAnimation* animation = getAnimation(state->getAnimationName());
        if (animation)
            animation->apply(this, state->getTimePosition(), state->getWeight() * factor, state->getBlendMask());
    }
}

void CCSkeleton::_getBoneMatrices(float* matrices) const {
    for (size_t i = 0; i < bones_.size(); ++i) {
        // A gap still gets a matrix, so that the index of a matrix remains the bone handle used by
        // the vertex weights.
        const eng::Mat4 m = bones_[i] ? bones_[i]->_getOffsetTransform() : eng::Mat4{};
        std::memcpy(matrices + 16 * i, m.m, sizeof m.m);
    }
}

void CCSkeleton::Clear() {
    bones_.clear();
    animations_.clear();
    version_.clear();
}

void CCSkeleton::PresentImpl() {
    const std::vector<uint8_t>& bytes = GetRawStream();
    CCSkeletonSerializer serializer;
    serializer.importSkeleton(bytes.data(), bytes.size(), this);
}

SkeletonInstance::SkeletonInstance(CCSkeleton* master, const CCMesh* mesh)
    : CCSkeleton(master->GetName(), nullptr), master_(master) {
    master_->retain();
    bones_.resize(master->getNumBones());
    for (int i = 0; i < master->getNumBones(); ++i)
        if (const CCBone* bone = master->getBone(static_cast<uint16_t>(i))) {
            bones_[i] = std::make_unique<CCBone>(*bone);
            // The pose copied from the master becomes the reference that later offsets are
            // measured from.
            bones_[i]->setBindingPose();
        }
    // Starting from a full copy supplies the texture coordinates, colours and unweighted positions
    // that skinning does not write.
    if (mesh) vertices_ = mesh->VertexBuffer();
}

SkeletonInstance::~SkeletonInstance() {
    master_->release();
}

CCSkeletonAnimation* SkeletonInstance::getAnimation(const std::string& name) const {
    // The inherited setAnimationState calls this override, so the master's keyframes are applied
    // to the instance's bones.
    return master_->getAnimation(name);
}

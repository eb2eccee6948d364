#pragma once
// Bones and keyframe animations of a model, shared through the skeleton
// manager; SkeletonInstance is one entity's posed copy of the bones.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Geometry.h"
#include "render/mesh/CCAnimationState.h"
#include "render/mesh/CCBone.h"
#include "render/mesh/CCSkeletonAnimation.h"
#include "resource/obj/ResObj.h"

class CCSkeleton : public ResObj {
public:
    CCSkeleton(const std::string& name, ResObjManager* manager);

    // Makes (or replaces) the bone of handle; the bone list grows to handle + 1.
    CCBone* createBone(uint16_t handle);
    // Null for a handle no bone has.
    CCBone* getBone(uint16_t handle) const;
    // The length of the bone list (highest handle + 1).
    int getNumBones() const { return static_cast<int>(bones_.size()); }
    CCSkeletonAnimation* createAnimation(const std::string& name, float length);
    virtual CCSkeletonAnimation* getAnimation(const std::string& name) const;
    CCSkeletonAnimation* getAnimation(size_t index) const;
    size_t getNumAnimations() const { return animations_.size(); }
    bool hasAnimation(const std::string& name) const { return getAnimation(name) != nullptr; }
    void removeAnimation(const std::string& name);
    // Every bone's current pose becomes its binding pose.
    void SetBindingPose();
    // One disabled, looping state per animation, at time 0 and weight 1.
    void _initAnimationState(CCAnimationStateSet* set) const;
    // Keeps the existing states (their length refreshed, their time clamped
    // to it) and adds the missing ones.
    void _refreshAnimationState(CCAnimationStateSet* set) const;
    // Poses the bones from the enabled states.
    void setAnimationState(const CCAnimationStateSet& set);
    // One column-major 4x4 offset matrix per bone, in handle order (16 floats each).
    void _getBoneMatrices(float* matrices) const;
    void Clear();
    const std::string& GetVersion() const { return version_; }
    void SetVersion(const std::string& version) { version_ = version; }

protected:
    void PresentImpl() override;
    void DepresentImpl() override { Clear(); }

    std::vector<std::unique_ptr<CCBone>> bones_;
    std::vector<std::unique_ptr<CCSkeletonAnimation>> animations_;  // in file order
    std::string version_;
};

class CCMesh;

class SkeletonInstance : public CCSkeleton {
public:
    // Copies master's bones (binding pose set) and mesh's vertex buffer.
    SkeletonInstance(CCSkeleton* master, const CCMesh* mesh);
    ~SkeletonInstance() override;

    // Animations are the master's.
    CCSkeletonAnimation* getAnimation(const std::string& name) const override;
    CCSkeleton* getMaster() const { return master_; }
    // The posed copy of the mesh's vertices.
    std::vector<uint8_t>& Vertices() { return vertices_; }

private:
    CCSkeleton* master_;
    std::vector<uint8_t> vertices_;
};

#pragma once
// A mesh entity: shows one shared mesh, posed by its own copy of the mesh's
// skeleton, skinned on the CPU, moved to clip space with the current
// projection x model-view and handed to the render queue. Loads its mesh,
// the mesh's skeleton and its texture in the background.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "render/RenderObject.h"
#include "render/mesh/CCAnimationState.h"

class CCMesh;
class CCSkeleton;
class SkeletonInstance;
class CCResCspriteLoader;

class CCEnt3D : public eng::Ref, public RenderObject {
public:
    static constexpr uint16_t kLoadPriority = 65503;
    static constexpr uint16_t kTexturePriority = 65500;

    // Autoreleased.
    static CCEnt3D* create();
    CCEnt3D();
    ~CCEnt3D() override;

    // Loads path (cancelling the loads of the previous mesh), then its skeleton.
    void SetMesh(const char* path);
    // Loads the packed sprite at path; its first texture becomes the entity's.
    void SetMaterialTexture(const char* path);
    // 1: additive (source alpha, one); otherwise alpha blending.
    void SetMaterialType(int type);
    void SetTextureOffsetUV(float u, float v);
    void SetBlendColor(float r, float g, float b, float a);
    // GL wrap modes of s and t (GL_REPEAT by default).
    void SetWrapMode(uint32_t s, uint32_t t);
    // on: plays the animation (now or once the skeleton has loaded) with the
    // loop flag; off: stops it, false when it was not playing.
    bool SetAnimationEnable(const char* name, bool on, bool loop);
    // Advances the animations by dt and skins; false while the mesh, or the
    // skeleton it links, is not loaded.
    bool PreDraw(float dt);
    // Queues the mesh under the current matrices.
    void draw();

    const std::string& GetMeshPath() const { return meshPath_; }
    const std::string& GetMaterialTexturePath() const { return texturePath_; }
    float GetOffsetU() const { return offsetU_; }
    float GetOffsetV() const { return offsetV_; }
    const float* GetBlendColor() const { return blendColor_; }
    CCMesh* GetMesh() const { return mesh_; }
    CCSkeleton* GetSkeleton() const { return skeleton_; }
    SkeletonInstance* GetSkeletonInstance() const { return instance_; }
    CCAnimationStateSet* GetAnimationStateSet() const { return states_.get(); }
    uint64_t GetMeshRequestId() const { return meshRequest_; }
    uint64_t GetSkeletonRequestId() const { return skeletonRequest_; }
    eng::Texture2D* getTexture(int index = 0) override { return RenderObject::getTexture(index); }

    // What the render queue reads.
    const void* vertexData() override;
    int vertexCount() override;
    int vertexSize() override { return 24; }
    const uint16_t* indexData() override;
    int primitiveCount() override;

    // Load completions (called by the entity's listeners).
    void OnMeshLoaded();
    void OnSkeletonLoaded();
    void OnTextureLoaded();

private:
    void ReleaseMesh();
    void ReleaseSkeleton();
    void SetUpShader();
    // The mesh's layout is one the entity converts: 20 bytes, or 24 with colours.
    bool DrawableLayout();

    std::string meshPath_;
    CCMesh* mesh_ = nullptr;
    uint64_t meshRequest_ = 0;
    CCSkeleton* skeleton_ = nullptr;
    uint64_t skeletonRequest_ = 0;
    SkeletonInstance* instance_ = nullptr;
    std::unique_ptr<CCAnimationStateSet> states_;
    std::map<std::string, bool> enabledAnimations_;
    std::vector<float> boneMatrices_;
    std::unique_ptr<CCResCspriteLoader> textureLoader_;
    std::string texturePath_;
    float blendColor_[4] = {1, 1, 1, 1};
    float offsetU_ = 0, offsetV_ = 0;
    bool layoutLogged_ = false;
};

/*
 * Turns load completions into a drawable entity and rewrites its vertices at every draw. SetMesh
 * starts the chain: OnMeshLoaded picks the shader at once for a mesh without a skeleton, or else
 * requests the skeleton, and OnSkeletonLoaded then builds the animation states, the posed instance
 * and the matrix buffer. For a skinned mesh PreDraw has to run before draw: it leaves the posed
 * vertices in the instance, and draw converts them into the mesh's shade buffer, which vertexData
 * hands out. A null shader_ marks an entity that is not ready to draw.
 */
#include "render/mesh/CCEnt3D.h"

#include <cstring>

#include "diag/Log.h"
#include "eng/MatrixStack.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"
#include "render/mesh/CCMesh.h"
#include "render/mesh/CCMeshManager.h"
#include "render/mesh/CCSkeleton.h"
#include "render/mesh/SkeletonMath.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"

namespace {

constexpr uint32_t kGlRepeat = 0x2901;
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kGlOne = 1;

// Tells the entity that one of its loads completed; freed by the loader.
class EntityListener final : public ResObj::Listner {
public:
    using Call = void (CCEnt3D::*)();
    // Keeps a plain pointer and takes no reference, so a pending listener does not keep the entity
    // alive.
    EntityListener(CCEnt3D* entity, Call call) : entity_(entity), call_(call) {}
    void OnPreparedCompleted(ResObj*) override { (entity_->*call_)(); }
    void Free() override { delete this; }

private:
    CCEnt3D* entity_;
    Call call_;
};

}  // namespace

CCEnt3D* CCEnt3D::create() {
    auto* entity = new CCEnt3D();
    entity->autorelease();
    return entity;
}

CCEnt3D::CCEnt3D() {
    dynamic_ = true;
    address_ = TexAddressMode{kGlRepeat, kGlRepeat};
    blend_ = BlendModeFunc{kGlSrcAlpha, kGlOneMinusSrcAlpha};
}

CCEnt3D::~CCEnt3D() {
    // Cancels the pending mesh and skeleton loads, whose listeners point at this entity without
    // owning it.
    ReleaseMesh();
}

void CCEnt3D::ReleaseSkeleton() {
    if (skeleton_) {
        // A non-zero request id means the load is still pending. The cancel comes first because it
        // needs the manager and name of the skeleton released next.
        if (skeletonRequest_ && skeleton_->GetManager())
            skeleton_->GetManager()->CancelAsyncLoad(skeleton_->GetName(), skeletonRequest_);
        skeleton_->release();
        skeleton_ = nullptr;
    }
    skeletonRequest_ = 0;
    // The instance holds its own reference to the skeleton, so it may go after skeleton_. states_
    // goes with it, since PreDraw tests only instance_ before it dereferences states_.
    if (instance_) instance_->release(true);
    instance_ = nullptr;
    states_.reset();
    boneMatrices_.clear();
}

void CCEnt3D::ReleaseMesh() {
    // enabledAnimations_ is kept, so the enabled animations start again on the next skeleton that
    // has them.
    ReleaseSkeleton();
    if (mesh_) {
        if (meshRequest_ && mesh_->GetManager()) mesh_->GetManager()->CancelAsyncLoad(mesh_->GetName(), meshRequest_);
        mesh_->release();
        mesh_ = nullptr;
    }
    meshRequest_ = 0;
    shader_ = nullptr;
    layoutLogged_ = false;
}

void CCEnt3D::SetMesh(const char* path) {
    // Copied before the release, as path may point into the name of the mesh being released.
    meshPath_ = path ? path : "";
    ReleaseMesh();
    ResObj* obj = nullptr;
    meshRequest_ = CCMeshManager::sharedCCMeshManger()->AsyncLoad(
        meshPath_, new EntityListener(this, &CCEnt3D::OnMeshLoaded), &obj, false, kLoadPriority);
    mesh_ = static_cast<CCMesh*>(obj);
    if (mesh_) mesh_->retain();
}

void CCEnt3D::OnMeshLoaded() {
    meshRequest_ = 0;
    if (!mesh_ || !mesh_->IsOk()) return;
    if (!mesh_->HasSkeleton()) {
        // A skinned mesh gets its shader only in OnSkeletonLoaded, which keeps draw from showing
        // it unposed.
        SetUpShader();
        return;
    }
    ReleaseSkeleton();
    ResObj* obj = nullptr;
    skeletonRequest_ = CCSkeleton3DManager::sharedCCSkeletonManger()->AsyncLoad(
        mesh_->GetSkeletonPath(), new EntityListener(this, &CCEnt3D::OnSkeletonLoaded), &obj, false, kLoadPriority);
    skeleton_ = static_cast<CCSkeleton*>(obj);
    if (skeleton_) skeleton_->retain();
}

void CCEnt3D::OnSkeletonLoaded() {
    skeletonRequest_ = 0;
    if (!skeleton_ || !skeleton_->IsOk() || !mesh_) return;
    states_ = std::make_unique<CCAnimationStateSet>();
    skeleton_->_initAnimationState(states_.get());
    instance_ = new SkeletonInstance(skeleton_, mesh_);
    // PreDraw fills this buffer without resizing it: 16 floats per bone, so 30 bones take 480.
    boneMatrices_.assign(static_cast<size_t>(instance_->getNumBones()) * 16, 0.f);
    for (const auto& [name, loop] : enabledAnimations_)
        if (CCAnimationState* state = states_->getAnimationState(name)) {
            state->setEnabled(true);
            state->setLoop(loop);
        }
    SetUpShader();
}

void CCEnt3D::SetUpShader() {
    // Colours come after the texture coordinate in meshes that carry them.
    if (mesh_->HasDiffuse()) {
        shader_ = ShaderRegistry::programForKey("ShaderModelBlend");
        description_ = VertexDescription{0x1340, 0x2310};
    } else {
        shader_ = ShaderRegistry::programForKey("ShaderModelBlendNC");
        description_ = VertexDescription{0x3140, 0x3210};
    }
}

void CCEnt3D::SetMaterialTexture(const char* path) {
    // The old texture came from the old loader's sprite, so it is unset before that loader is
    // destroyed.
    setTexture(0, nullptr, Rectangle{});
    textureLoader_.reset();
    texturePath_ = path ? path : "";
    textureLoader_ = std::make_unique<CCResCspriteLoader>(
        path ? path : "", new EntityListener(this, &CCEnt3D::OnTextureLoaded), kTexturePriority);
}

void CCEnt3D::OnTextureLoaded() {
    CCResCsprite* sprite = textureLoader_ ? textureLoader_->GetSprite() : nullptr;
    eng::Texture2D* texture = sprite && sprite->IsOk() ? sprite->GetFirstTexture2D() : nullptr;
    setTexture(0, texture, Rectangle{0, 0, 1, 1});
}

void CCEnt3D::SetMaterialType(int type) {
    blend_ = type == 1 ? BlendModeFunc{kGlSrcAlpha, kGlOne} : BlendModeFunc{kGlSrcAlpha, kGlOneMinusSrcAlpha};
}

void CCEnt3D::SetTextureOffsetUV(float u, float v) {
    offsetU_ = u;
    offsetV_ = v;
}

void CCEnt3D::SetBlendColor(float r, float g, float b, float a) {
    blendColor_[0] = r;
    blendColor_[1] = g;
    blendColor_[2] = b;
    blendColor_[3] = a;
}

void CCEnt3D::SetWrapMode(uint32_t s, uint32_t t) {
    address_ = TexAddressMode{s, t};
}

// The map records what plays and the state follows it. Turning on a name the skeleton lacks still
// returns true, and turning on a playing one replaces its loop flag.
bool CCEnt3D::SetAnimationEnable(const char* name, bool on, bool loop) {
    const std::string key = name ? name : "";
    CCAnimationState* state = states_ ? states_->getAnimationState(key) : nullptr;
    if (on) {
        if (state) {
            state->setEnabled(true);
            state->setLoop(loop);
        }
        enabledAnimations_[key] = loop;
        return true;
    }
    auto it = enabledAnimations_.find(key);
    if (it == enabledAnimations_.end()) return false;
    if (state) state->setEnabled(false);
    enabledAnimations_.erase(it);
    return true;
}

bool CCEnt3D::PreDraw(float dt) {
    if (!mesh_ || !mesh_->IsOk()) return false;
    if (!mesh_->HasSkeleton()) return true;
    if (!skeleton_ || !skeleton_->IsOk() || !instance_) return false;
    for (const auto& [name, loop] : enabledAnimations_)
        if (CCAnimationState* state = states_->getAnimationState(name)) state->addTime(dt);
    // Each step feeds the next: times give the pose, the pose gives the matrices, the matrices
    // give the vertices.
    instance_->setAnimationState(*states_);
    instance_->_getBoneMatrices(boneMatrices_.data());
    std::vector<uint8_t>& vertices = instance_->Vertices();
    // Skinning starts from the mesh's own unposed vertices each time, so poses do not add up from
    // frame to frame.
    mesh_->AnimateVertices(boneMatrices_.data(), instance_->getNumBones(), vertices.data(), vertices.size());
    return true;
}

bool CCEnt3D::DrawableLayout() {
    const int size = mesh_->GetVertexSize();
    const VertexElement* position = mesh_->GetVertexElement(VES_POSITION, 0);
    bool uv = false;
    for (const VertexElement& e : mesh_->Elements()) uv = uv || (e.offset == 12 && e.type == 1);
    // 20 bytes are a 12-byte position and an 8-byte texture coordinate; colours add 4. draw reads
    // at these fixed offsets, so other layouts must be refused here.
    const bool ok = size == (mesh_->HasDiffuse() ? 24 : 20) && position && position->offset == 0 &&
                    position->type == 2 && uv;
    if (!ok && !layoutLogged_) {
        CCLog(1, "CCEnt3D: %s has %d-byte vertices the entity cannot draw (20, or 24 with colours)",
              mesh_->GetName().c_str(), size);
        layoutLogged_ = true;
    }
    return ok;
}

void CCEnt3D::draw() {
    if (!shader_ || !mesh_ || !mesh_->IsOk() || mesh_->GetVertexCount() == 0) return;
    if (!DrawableLayout()) return;
    const bool skinned = mesh_->HasSkeleton() && instance_;
    const uint8_t* source = skinned ? instance_->Vertices().data() : mesh_->VertexBuffer().data();
    const int count = mesh_->GetVertexCount();
    const int stride = mesh_->GetVertexSize();
    // The loop writes 24 bytes per vertex whatever the stride, so this buffer must already hold
    // that much: 2400 bytes for 100 vertices.
    uint8_t* out = mesh_->ShadeBuffer().data();
    const eng::Mat4 mvp = eng::MatrixStack::currentMVP();
    const bool diffuse = mesh_->HasDiffuse();
    uint8_t colour[4];
    // Components must lie between 0 and 1 to fit a byte. The cast truncates, so 0.5 gives 127.
    for (int c = 0; c < 4; ++c) colour[c] = static_cast<uint8_t>(blendColor_[c] * 255.f);
    for (int v = 0; v < count; ++v, source += stride, out += 24) {
        float p[3], uv[2];
        std::memcpy(p, source, sizeof p);
        std::memcpy(uv, source + 12, sizeof uv);
        float clip[3];
        TransformPoint(mvp.m, p, clip);
        uv[0] += offsetU_;
        uv[1] += offsetV_;
        std::memcpy(out, clip, sizeof clip);
        // The two branches place colour and texture coordinate in opposite order, so a change here
        // must match the program and description_ chosen in SetUpShader.
        if (diffuse) {
            std::memcpy(out + 12, uv, sizeof uv);
            for (int c = 0; c < 4; ++c) out[20 + c] = static_cast<uint8_t>(source[20 + c] * blendColor_[c]);
        } else {
            std::memcpy(out + 12, colour, 4);
            std::memcpy(out + 16, uv, sizeof uv);
        }
    }
    RenderQueue::Instance()->queueRenderObject(this);
}

const void* CCEnt3D::vertexData() {
    return mesh_ ? mesh_->ShadeBuffer().data() : nullptr;
}

int CCEnt3D::vertexCount() {
    if (!mesh_) return 0;
    // Relies on a layout DrawableLayout accepts: 480 bytes are 24 vertices without colours, or 20
    // with them.
    return static_cast<int>(mesh_->VertexBuffer().size() / (mesh_->HasDiffuse() ? 24 : 20));
}

const uint16_t* CCEnt3D::indexData() {
    return mesh_ && !mesh_->Indices().empty() ? mesh_->Indices().data() : nullptr;
}

int CCEnt3D::primitiveCount() {
    // One primitive takes six indices, so 36 indices give 6.
    return mesh_ ? mesh_->GetIndexCount() / 6 : 0;
}

// Mesh particles: one mesh entity per quota unit, placed, scaled and turned
// by its particle and tinted with the particle's colour.
#include <cmath>

#include "eng/MatrixStack.h"
#include "particle/DynamicAttribute.h"
#include "particle/ParticleTechnique.h"
#include "particle/renderers/EntityRenderer.h"
#include "render/mesh/CCEnt3D.h"
#include "render/mesh/CCMesh.h"

namespace {

constexpr uint32_t kGlRepeat = 0x2901;
constexpr uint32_t kGlClampToEdge = 0x812F;
constexpr const char* kAnimation = "action";

// Scale factor from the default size: 30 with a default of 10 gives 3. A default of 0 gives 1,
// which avoids dividing by zero.
float Ratio(float size, float defaultSize) {
    return defaultSize != 0 ? size / defaultSize : 1.f;
}

}  // namespace

CCEntityParticleRenderer::~CCEntityParticleRenderer() {
    DropEntities();
}

CCEnt3D* CCEntityParticleRenderer::GetEntity(int index) const {
    return index >= 0 && index < GetEntityCount() ? entities_[index].entity : nullptr;
}

// Gives back the reference each entity has held since its new in MakeEntities.
void CCEntityParticleRenderer::DropEntities() {
    for (EntitySlot& slot : entities_) slot.entity->release();
    entities_.clear();
    cursor_ = 0;
}

// Rebuilds all entities from slots_, meshPath_ and the current material. Texture and type are set
// here because the material setters reach only entities that exist when they are called.
void CCEntityParticleRenderer::MakeEntities() {
    DropEntities();
    entities_.reserve(slots_);
    for (int i = 0; i < slots_; ++i) {
        auto* entity = new CCEnt3D();
        if (!meshName_.empty()) entity->SetMesh(meshPath_.c_str());
        if (!GetFullTextureName().empty()) entity->SetMaterialTexture(GetFullTextureName().c_str());
        entity->SetMaterialType(GetMaterialType());
        entity->SetWrapMode(uRepeat_ ? kGlRepeat : kGlClampToEdge, vRepeat_ ? kGlRepeat : kGlClampToEdge);
        entities_.push_back(EntitySlot{entity});
    }
    // The mesh may not be ready yet, so the flag stays up until ApplyAnimationSettings succeeds,
    // either right below or in a later Draw.
    animationPending_ = true;
    ApplyAnimationSettings();
}

void CCEntityParticleRenderer::ApplyAnimationSettings() {
    if (!animationPending_ || entities_.empty()) return;
    // Entity 0 answers for all of them, since they share one mesh path. Without a ready mesh that
    // has a skeleton the flag stays set, and each Draw that gets this far asks again.
    const CCMesh* mesh = entities_[0].entity->GetMesh();
    if (!mesh || !mesh->IsOk() || !mesh->HasSkeleton()) return;
    for (EntitySlot& slot : entities_) slot.entity->SetAnimationEnable(kAnimation, true, animLoop_);
    animationPending_ = false;
}

void CCEntityParticleRenderer::SetMaterialTexture(const char* name) {
    // The base call comes first because the entities are given GetFullTextureName(), read after
    // it, and not the name passed in.
    CCParticleRenderer::SetMaterialTexture(name);
    for (EntitySlot& slot : entities_) slot.entity->SetMaterialTexture(GetFullTextureName().c_str());
}

void CCEntityParticleRenderer::SetMaterialType(int type) {
    CCParticleRenderer::SetMaterialType(type);
    for (EntitySlot& slot : entities_) slot.entity->SetMaterialType(type);
}

// Scroll builds up per slot as speed times dt: 0.2 with speed 0.5 and dt 0.1 becomes 0.25. A
// particle gets its slot in Draw, so it does not scroll before then.
void CCEntityParticleRenderer::UpdateParticleSystem(const CCParticleList& active, float dt) {
    for (CCParticle* p : active) {
        if (p->kind != CCParticle::kVisual || p->rendererSlot < 0 || p->rendererSlot >= GetEntityCount()) continue;
        EntitySlot& slot = entities_[p->rendererSlot];
        const float age = p->AgeFraction();
        slot.scrollU += scrollU_->GetValue(age) * dt;
        slot.scrollV += scrollV_->GetValue(age) * dt;
        // The fixed offsets are added only on output, so a changed offset_u or offset_v shows at
        // the next update without disturbing the scroll.
        slot.entity->SetTextureOffsetUV(slot.scrollU + offsetU_, slot.scrollV + offsetV_);
    }
}

void CCEntityParticleRenderer::Draw(const CCParticleList& active) {
    // Until entity 0 has a texture and a usable mesh, nothing is drawn and no slot is handed out.
    if (entities_.empty() || !entities_[0].entity->getTexture(0)) return;
    const CCMesh* mesh = entities_[0].entity->GetMesh();
    if (!mesh || !mesh->IsOk()) return;
    ApplyAnimationSettings();
    const bool local = technique_ && technique_->IsLocalSpace();
    eng::Mat4 world = technique_ ? technique_->GetWorldTransform() : eng::Mat4{};
    // Elements 12 to 14 hold the translation; clearing them leaves the turn and scale of the
    // technique, used below when particles are not in local space.
    world.m[12] = world.m[13] = world.m[14] = 0;
    const float dw = technique_ ? technique_->GetDefaultWidth() : 1.f;
    const float dh = technique_ ? technique_->GetDefaultHeight() : 1.f;
    const float dd = technique_ ? technique_->GetDefaultDepth() : 1.f;
    const float dt = technique_ ? technique_->GetLastTimeStep() : 0.f;
    for (CCParticle* p : active) {
        if (p->kind != CCParticle::kVisual) continue;
        if (p->rendererSlot < 0 || p->rendererSlot >= GetEntityCount()) {
            while (cursor_ < entities_.size() && entities_[cursor_].inUse) ++cursor_;
            if (cursor_ >= entities_.size()) break;
            p->rendererSlot = static_cast<int>(cursor_);
            entities_[cursor_].inUse = true;
            // A newly taken slot has zero scroll, so the particle starts at the plain offsets.
            entities_[cursor_].entity->SetTextureOffsetUV(offsetU_, offsetV_);
        }
        CCEnt3D* entity = entities_[p->rendererSlot].entity;
        // Applied from right to left: the mesh turns about its own origin, is scaled, and then
        // moves to the particle. Another order would let the turn or scale shift the position.
        eng::Mat4 m = eng::Mat4::translation(p->position.x, p->position.y, p->position.z) *
                      eng::Mat4::scale(Ratio(p->width, dw), Ratio(p->height, dh), Ratio(p->depth, dd)) *
                      eng::Mat4::rotationAxis(axis_.x, axis_.y, axis_.z, p->rotation);
        if (!local) m = world * m;
        // Set again for each draw so that u_cycle and v_cycle also take effect on entities already
        // made.
        entity->SetWrapMode(uRepeat_ ? kGlRepeat : kGlClampToEdge, vRepeat_ ? kGlRepeat : kGlClampToEdge);
        entity->SetBlendColor(p->colour.r, p->colour.g, p->colour.b, p->colour.a);
        // Push and pop enclose each entity, so its matrix does not carry over to the next one.
        eng::MatrixStack::push(eng::MatrixMode::ModelView);
        eng::MatrixStack::multiply(eng::MatrixMode::ModelView, m);
        if (entity->PreDraw(dt)) entity->draw();
        eng::MatrixStack::pop(eng::MatrixMode::ModelView);
    }
}

// Returns the slot with its scroll cleared for the next user. The range check lets through
// particles that never got an entity, whose slot is -1.
void CCEntityParticleRenderer::ParticleExpired(CCParticle* p) {
    if (p->rendererSlot >= 0 && p->rendererSlot < GetEntityCount()) {
        EntitySlot& slot = entities_[p->rendererSlot];
        slot.inUse = false;
        slot.scrollU = slot.scrollV = 0;
        slot.entity->SetTextureOffsetUV(0, 0);
        // Moves cursor_ down to the freed slot; without this the search in Draw would start above
        // it and miss it.
        if (static_cast<size_t>(p->rendererSlot) < cursor_) cursor_ = p->rendererSlot;
    }
    p->rendererSlot = -1;
}

// Frees every slot but keeps the entities, so a restart does not load meshes again.
void CCEntityParticleRenderer::ResetData() {
    for (EntitySlot& slot : entities_) {
        slot.inUse = false;
        slot.scrollU = slot.scrollV = 0;
        slot.entity->SetTextureOffsetUV(0, 0);
    }
    cursor_ = 0;
}

// Embedded systems: a whole effect per visual particle, made hidden from a
// template and started when a particle takes it. Downloaded effects may embed
// each other: a system never embeds one of the effects it is embedded in, and
// nesting stops two levels below the top system.
#include <unordered_map>

#include "diag/Log.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleTechnique.h"
#include "particle/renderers/EmittedPSRenderer.h"

namespace {

// Where an embedded system sits: the systems it is embedded in, innermost first.
struct Embedding {
    std::vector<const CCMyParticleSystem*> owners;
};

// Embedded systems by address. A system being made from a cached template
// reads its settings before it is registered: it finds its owners on the
// creation stack instead.
std::unordered_map<const CCMyParticleSystem*, Embedding>& Registry() {
    static std::unordered_map<const CCMyParticleSystem*, Embedding> registry;
    return registry;
}
std::vector<const Embedding*>& Creating() {
    static std::vector<const Embedding*> stack;
    return stack;
}

// The owners of system: registered, or the innermost creation under way.
const Embedding* EmbeddingOf(const CCMyParticleSystem* system) {
    auto it = Registry().find(system);
    if (it != Registry().end()) return &it->second;
    if (system && !system->IsTemplate() && !Creating().empty()) return Creating().back();
    return nullptr;
}

}  // namespace

CCEmittedPSParticleRenderer::~CCEmittedPSParticleRenderer() {
    DropSystems();
}

CCMyParticleSystem* CCEmittedPSParticleRenderer::GetEmbeddedSystem(int index) const {
    return index >= 0 && index < GetEmbeddedCount() ? systems_[index] : nullptr;
}

bool CCEmittedPSParticleRenderer::OnOwnerChain(const std::string& name) const {
    const CCMyParticleSystem* owner = technique_ ? technique_->GetParentSystem() : nullptr;
    const Embedding* embedding = EmbeddingOf(owner);
    if (!embedding) return false;
    for (const CCMyParticleSystem* system : embedding->owners)
        if (system->GetTemplateName() == name) return true;
    return false;
}

void CCEmittedPSParticleRenderer::DropSystems() {
    for (CCMyParticleSystem* system : systems_) {
        Registry().erase(system);
        system->removeFromParent();
        system->release();
    }
    systems_.clear();
    cursor_ = 0;
}

void CCEmittedPSParticleRenderer::MakeSystems() {
    CCMyParticleSystem* owner = technique_ ? technique_->GetParentSystem() : nullptr;
    if (!owner || owner->IsTemplate() || !canRender_ || static_cast<int>(systems_.size()) >= quota_) return;
    Embedding inner;
    if (const Embedding* outer = EmbeddingOf(owner)) inner = *outer;
    if (static_cast<int>(inner.owners.size()) >= kMaxNesting) {
        if (!nestingLogged_)
            CCLog(3, "CCEmittedPSParticleRenderer: %s is nested %d deep; it embeds no \"%s\"",
                  owner->GetTemplateName().c_str(), kMaxNesting, template_.c_str());
        nestingLogged_ = true;
        return;
    }
    inner.owners.insert(inner.owners.begin(), owner);
    while (static_cast<int>(systems_.size()) < quota_) {
        Creating().push_back(&inner);
        CCMyParticleSystem* system = CCMyParticleSystem::Create(template_.c_str(), owner->GetScene());
        Creating().pop_back();
        if (!system) break;
        system->retain();
        Registry()[system] = inner;
        system->setVisible(false);
        system->SetEnabled(false);
        systems_.push_back(system);
    }
}

void CCEmittedPSParticleRenderer::Draw(const CCParticleList& active) {
    if (!canRender_) return;
    const bool local = technique_ && technique_->IsLocalSpace();
    const eng::Mat4 w = technique_ ? technique_->GetWorldTransform() : eng::Mat4{};
    for (CCParticle* p : active) {
        if (p->kind != CCParticle::kVisual) continue;
        if (p->rendererSlot < 0 || p->rendererSlot >= GetEmbeddedCount()) {
            size_t found = systems_.size();
            for (size_t i = cursor_; i < systems_.size() && found == systems_.size(); ++i)
                if (!systems_[i]->isVisible()) found = i;
            if (found == systems_.size()) break;
            cursor_ = found + 1;
            p->rendererSlot = static_cast<int>(found);
            CCMyParticleSystem* started = systems_[found];
            started->ResetData();
            started->SetEnabled(true);
        }
        CCMyParticleSystem* system = systems_[p->rendererSlot];
        system->setVisible(true);
        const CCVec3 at = local ? TransformPoint(w, p->position) : p->position;
        eng::Mat4 m = w;
        m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
        system->SetWorldTransform(m);
    }
}

void CCEmittedPSParticleRenderer::ParticleExpired(CCParticle* p) {
    if (p->rendererSlot >= 0 && p->rendererSlot < GetEmbeddedCount()) {
        CCMyParticleSystem* system = systems_[p->rendererSlot];
        system->ResetData();
        system->setVisible(false);
        system->SetEnabled(false);
        if (static_cast<size_t>(p->rendererSlot) < cursor_) cursor_ = p->rendererSlot;
    }
    p->rendererSlot = -1;
}

void CCEmittedPSParticleRenderer::ResetData() {
    for (CCMyParticleSystem* system : systems_) {
        system->ResetData();
        system->setVisible(false);
        system->SetEnabled(false);
    }
    cursor_ = 0;
}

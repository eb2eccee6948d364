// Where a scene's effects are drawn: each technique in the render group its
// offset gives, groups 89-121 through a holder node that takes no part in
// culling; a technique draws from its group unless it is drawn through the
// system node (force-draw, or a system group of 88-122).
#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleTechnique.h"

namespace {

constexpr int kHolderGroupLow = 89, kHolderGroupHigh = 121;

bool NodeDrawnGroup(int id) {
    return id >= CCMyParticleSystem::kNodeDrawnGroupLow && id <= CCMyParticleSystem::kNodeDrawnGroupHigh;
}

// The node and every ancestor are visible.
bool VisibleChain(const eng::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

}  // namespace

int CCMyParticleSystem::TechniqueRenderGroup(const CCParticleTechnique* technique) const {
    const int offset = technique->GetDiffGroupId();
    if (offset >= -1 && offset <= 1) return renderGroup_;
    return ((renderGroup_ + offset) % 256 + 256) % 256;
}

void CCMyParticleSystem::PlaceTechniques() {
    if (!scene_ || template_) return;
    for (CCParticleTechnique* t : techniques_) {
        if (t->getParent()) t->removeFromParent();
        const int id = TechniqueRenderGroup(t);
        if (id < kHolderGroupLow || id > kHolderGroupHigh) {
            scene_->addToRenderGroup(t, id, 0, 0);
            continue;
        }
        CCRenderGroup* group = scene_->ensureRenderGroup(id);
        if (!group) continue;
        eng::Node* holder = group->getChildByTag(kHolderTag);
        if (!holder) {
            holder = eng::Node::create();
            holder->setCullEnabled(false);
            scene_->addToRenderGroup(holder, id, 0, kHolderTag);
        }
        holder->addChild(t, 0);
    }
}

void CCMyParticleSystem::SetRenderGroupID(int id) {
    if (NodeDrawnGroup(id)) setCullEnabled(false);
    if (id == renderGroup_) return;
    renderGroup_ = id;
    PlaceTechniques();
}

void CCMyParticleSystem::DrawTechniqueFromScene(CCParticleTechnique* technique) {
    if (forceDraw_ || NodeDrawnGroup(renderGroup_) || template_ || !VisibleChain(this)) return;
    DrawTechnique(technique);
}

void CCParticleTechnique::draw(const eng::Mat4&) {
    if (system_) system_->DrawTechniqueFromScene(this);
}

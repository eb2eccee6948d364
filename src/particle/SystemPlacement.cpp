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
    RefreshCullBoxes();
}

void CCMyParticleSystem::RefreshCullBoxes() {
    if (!scene_ || template_) return;
    const float w = bound_[2] - bound_[0], h = bound_[3] - bound_[1];
    if (!(w > 0) || !(h > 0)) return;
    // The node's position is the world position; the anchor puts the box's corner at "bound".
    const float ax = -bound_[0] / w, ay = -bound_[1] / h;
    setContentSize(w, h);
    setAnchorPoint(ax, ay);
    for (CCParticleTechnique* t : techniques_) {
        t->setContentSize(w, h);
        t->setAnchorPoint(ax, ay);
        t->setPosition(world_.m[12], world_.m[13]);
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

eng::Vec2 CCParticleTechnique::getPosForZOrder() const {
    eng::Vec2 at = system_ ? system_->getPosition() : getPosition();
    if (diffGroup_ == -1) at.y += 1;
    if (diffGroup_ == 1) at.y -= 1;
    return at;
}

/*
 * Draws one numbered layer of the scene and keeps its culled children registered with that scene.
 * Children enter added_ as they are added and leave it on removal, so the list serves both
 * unsorted drawing and bulk registration when the group is attached or detached. At draw time a
 * node held in the culling structure is drawn only if its visit stamp equals the scene's current
 * serial, so the scene must stamp visible nodes before it visits its groups.
 */
#include "app/scene/CCRenderGroup.h"

#include <algorithm>

#include "app/scene/CCGameScene.h"
#include "eng/LookAtCamera.h"
#include "eng/MatrixStack.h"

CCRenderGroup* CCRenderGroup::create(int id) {
    CCRenderGroup* group = new CCRenderGroup(id);
    group->autorelease();
    return group;
}

CCRenderGroup::~CCRenderGroup() {
    detachFromScene();
    if (camera_) camera_->release();
}

void CCRenderGroup::setCustomCamera(eng::LookAtCamera* camera) {
    if (!camera || camera == camera_) return;
    // Retained before the old camera is released. A camera set here draws nothing until
    // useCustomCamera_ is on as well.
    camera->retain();
    if (camera_) camera_->release();
    camera_ = camera;
}

void CCRenderGroup::setUseCustomCamera(bool on) {
    useCustomCamera_ = on;
    if (on && !camera_) setCustomCamera(eng::LookAtCamera::create());
    if (!on && camera_) {
        camera_->release();
        camera_ = nullptr;
    }
}

void CCRenderGroup::addChild(eng::Node* child, int z, int tag) {
    if (!child || child->getParent()) return;
    eng::Node::addChild(child, z, tag);
    // The base call may leave the child without this parent; such a child must not enter added_,
    // which holds bare pointers.
    if (child->getParent() != this) return;
    added_.push_back(child);
    child->setCullEnabled(cullChildren_);
    if (scene_ && cullChildren_) scene_->registerCulled(child);
}

void CCRenderGroup::onChildRemoved(eng::Node* child) {
    auto it = std::find(added_.begin(), added_.end(), child);
    if (it != added_.end()) added_.erase(it);
    if (scene_) scene_->unregisterCulled(child);
}

void CCRenderGroup::attachToScene(CCGameScene* scene) {
    if (scene_ == scene) return;
    detachFromScene();
    scene_ = scene;
    if (!scene_) return;
    for (eng::Node* child : added_) {
        // Asks the child, not cullChildren_: the flag was fixed when the child was added, and the
        // group's setting may have changed since.
        if (child->isCullEnabled()) scene_->registerCulled(child);
    }
}

void CCRenderGroup::detachFromScene() {
    if (!scene_) return;
    for (eng::Node* child : added_) scene_->unregisterCulled(child);
    scene_->unregisterGroup(this);
    // Cleared last, since the calls above still go through it.
    scene_ = nullptr;
}

void CCRenderGroup::visit(const eng::Mat4& parentTransform) {
    if (!isVisible()) return;
    const unsigned serial = scene_ ? scene_->visitSerial() : 0;
    const bool culling = scene_ != nullptr;
    // With serial 7, a registered group stamped 6 is skipped; one without a structure id is always
    // drawn.
    if (culling && getStructureId() != kNoStructureId && getVisitStamp() != serial) return;

    eng::Mat4 base = parentTransform;
    const bool ownCamera = useCustomCamera_ && camera_;
    if (ownCamera) {
        eng::MatrixStack::push(eng::MatrixMode::ModelView);
        eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::Mat4{});
        camera_->locate();
        // A camera of its own replaces parentTransform altogether, so the scene camera has no
        // effect on this group.
        base = eng::MatrixStack::currentMVP();
    }
    const eng::Mat4 local = nodeToParentTransform();
    const eng::Mat4 transform = base * local;
    eng::MatrixStack::push(eng::MatrixMode::ModelView);
    eng::MatrixStack::multiply(eng::MatrixMode::ModelView, local);
    // Index loops: a child's visit may not add or remove siblings, but the
    // vectors are read afresh each step all the same.
    const std::vector<eng::Node*>& order = sortChildren_ ? children_ : added_;
    for (size_t i = 0; i < order.size(); ++i) {
        eng::Node* child = order[i];
        if (culling && child->getStructureId() != kNoStructureId && child->getVisitStamp() != serial) continue;
        child->visit(transform);
    }
    eng::MatrixStack::pop(eng::MatrixMode::ModelView);
    // Matches the extra push made for the group's own camera.
    if (ownCamera) eng::MatrixStack::pop(eng::MatrixMode::ModelView);
}

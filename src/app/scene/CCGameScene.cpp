/*
 * Draws and queries a game scene whose content hangs in render groups, each found by a numeric id
 * that is also its z order. A draw loads the camera, derives the visible rectangle from the
 * matrices, refreshes the boxes of registered nodes in a sweep-and-prune structure and stamps
 * those the camera overlaps, all before the children are visited. Picking does not use that
 * structure: it walks the group trees and tests world boxes, then pixels. The culled list, its
 * index map and the structure id stored in each node describe the same registrations and must
 * change together.
 */
#include "app/scene/CCGameScene.h"

#include <cmath>
#include <unordered_set>

#include "app/scene/CCRenderGroup.h"
#include "eng/FrameDriver.h"
#include "eng/LookAtCamera.h"
#include "eng/MatrixStack.h"
#include "eng/Sprite.h"
#include "world/CCWaterEffect.h"

namespace {

using SweepAndPrune::AABB;

// The camera pairs with nothing and culled boxes pair with nothing: the scene only queries.
constexpr uint16_t kCameraGroup = 1;
constexpr uint16_t kCulledGroup = 2;
constexpr uint16_t kQueryMask = 0xFFFF;
// A box that every camera box overlaps.
constexpr AABB kAlwaysVisible{{-16383, -16383, -0.5f}, {16383, 16383, 0.5f}};

// Serials of draws of all game scenes, so a node that moves between scenes
// never carries a stamp that happens to match its new scene.
unsigned g_visitSerials = 0;

// Gives a flat rectangle the same z extent, -0.5 to 0.5, as the camera box, so that z never keeps
// two boxes apart.
AABB BoxOf(const eng::Rect& r) {
    return AABB{{r.x, r.y, -0.5f}, {r.x + r.width, r.y + r.height, 0.5f}};
}

bool HasArea(eng::Size size) {
    return size.width > 0 && size.height > 0;
}

// Stamps each visible node the query finds with the draw's serial.
class Stamper : public SweepAndPrune::ArraySAP::SAPQueryListner {
public:
    explicit Stamper(unsigned serial) : serial_(serial) {}
    void OnQueryObject(const void* userData, float, float) override {
        // The camera's own box is in the structure with null user data and the query mask lets it
        // through, hence the test.
        if (userData) static_cast<eng::Node*>(const_cast<void*>(userData))->setVisitStamp(serial_);
    }

private:
    unsigned serial_;
};

// The world point mapped into node space; false when the transform cannot be inverted.
bool WorldToLocal(const eng::Mat4& t, float x, float y, float* lx, float* ly) {
    // The transform is column-major: (a, b) and (c, d) are the images of the axes and m[12], m[13]
    // the translation. With scale 2 and translation (10, 20), world (14, 26) gives det 4, px 4, py
    // 6 and so the local point (2, 3).
    const float a = t.m[0], b = t.m[1], c = t.m[4], d = t.m[5];
    const float det = a * d - b * c;
    // A node scaled to nothing on an axis has determinant 0; the outputs are then left as they
    // were.
    if (std::fabs(det) < 1e-12f) return false;
    const float px = x - t.m[12], py = y - t.m[13];
    *lx = (d * px - c * py) / det;
    *ly = (-b * px + a * py) / det;
    return true;
}

// The ancestor directly inside a render group (the node itself when it is), or null.
eng::Node* TopLevel(eng::Node* node) {
    for (eng::Node* n = node; n; n = n->getParent()) {
        if (dynamic_cast<CCRenderGroup*>(n->getParent())) return n;
    }
    return nullptr;
}

// Front-to-back order of picks. Not a strict weak ordering (y is compared with
// a tolerance), so it only feeds the insertion sort below.
bool PickedBefore(eng::Node* a, eng::Node* topA, eng::Node* b, eng::Node* topB) {
    // A node outside any group goes behind those that have one.
    if (!topA) return false;
    if (!topB) return true;
    // Under the same top-level node the higher z order is in front; equal values keep the order in
    // which they were found.
    if (topA == topB) return a->getZOrder() > b->getZOrder();
    // Different top-level nodes compare by position: the lower y is in front, and within the
    // tolerance the larger x. Heights 0, 0.0008 and 0.0016 show why this is no strict ordering:
    // neighbours tie, yet the first and last do not.
    const eng::Vec2 pa = topA->getPosForZOrder(), pb = topB->getPosForZOrder();
    if (std::fabs(pa.y - pb.y) > 0.001f) return pa.y < pb.y;
    return pa.x > pb.x;
}

// Groups whose nodes are never picked: 30 and 88-122.
bool PickableGroup(int id) {
    // Both ends of the range are excluded, so 87 and 123 can be picked. Of the groups init()
    // makes, only 11 and 40 pass.
    return id != 30 && (id < 88 || id > 122);
}

}  // namespace

// The shape of one pick: isPoint tells whether x and y or the box count, and the other part is
// ignored.
struct CCGameScene::Probe {
    bool isPoint;
    float x, y;  // the point
    AABB box;    // the box

    // Edges belong to the rectangle, so a probe that merely touches it meets it.
    bool meets(const eng::Rect& r) const {
        if (isPoint) return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
        return box.min[0] <= r.x + r.width && box.max[0] >= r.x && box.min[1] <= r.y + r.height &&
               box.max[1] >= r.y;
    }
};

CCGameScene* CCGameScene::create() {
    CCGameScene* scene = new CCGameScene();
    if (!scene->init()) {
        scene->release();
        return nullptr;
    }
    // The caller gets no reference of its own and must retain the scene, or add it somewhere that
    // does, to keep it.
    scene->autorelease();
    return scene;
}

CCGameScene::CCGameScene() = default;

bool CCGameScene::init() {
    const eng::Size win = eng::FrameDriver::shared()->getWinSize();
    setContentSize(win.width, win.height);
    setAnchorPoint(0.5f, 0.5f);
    // Starting values, so that coordinate conversions work before the first draw;
    // computeVisibleRect() then replaces them with those of the projection.
    halfWidth_ = win.width / 2;
    halfHeight_ = win.height / 2;
    camera_ = eng::LookAtCamera::create();
    camera_->retain();
    makeGroup(30, false, false, false, false);
    makeGroup(40, true, false, false, false);
    for (int id : {90, 98, 100, 102, 108, 110, 112, 118, 120, 122}) makeGroup(id, true, false, false, true);
    // Made last but drawn before the others, because its id 11 is the lowest z.
    makeGroup(11, false, true, true, false);
    return true;
}

CCGameScene::~CCGameScene() {
    // Water effects are kept per scene; a dying scene takes its own along.
    if (CCWaterEffectManager* water = CCWaterEffectManager::Existing()) water->DelSceneWaterEffect(this);
    // Groups may outlive the scene (scripts hold them): they forget it first.
    for (eng::Node* child : std::vector<eng::Node*>(children_)) {
        if (auto* group = dynamic_cast<CCRenderGroup*>(child)) group->detachFromScene();
    }
    // The structure goes away with the scene, so nodes that are still registered must not keep an
    // id into it.
    for (const Culled& entry : culled_) entry.node->setStructureId(eng::Node::kNoStructureId);
    if (camera_) camera_->release();
}

// The flags are set before the group is attached to the scene. The base addChild is called
// directly because the override would attach the group too, and it would then be attached twice.
CCRenderGroup* CCGameScene::makeGroup(int id, bool sorted, bool culledItself, bool cullChildren, bool ownCamera) {
    CCRenderGroup* group = CCRenderGroup::create(id);
    group->setSortChildren(sorted);
    group->setCullChildren(cullChildren);
    if (ownCamera) group->setUseCustomCamera(true);
    eng::Scene::addChild(group, id, id);
    group->attachToScene(this);
    if (culledItself) registerGroupBox(group);
    return group;
}

void CCGameScene::registerGroupBox(CCRenderGroup* group) {
    // This box is not entered in culled_, so refreshCulledBoxes() leaves it alone and the group is
    // stamped in every draw, wherever its content lies. If the structure refuses it, the group
    // simply keeps no id.
    const uint32_t id = structure_.AddObject(group, kAlwaysVisible, kCulledGroup, 0);
    if (id != SweepAndPrune::kInvalidId) group->setStructureId(id);
}

void CCGameScene::unregisterGroup(CCRenderGroup* group) {
    // The cleared id makes a second call do nothing.
    if (group->getStructureId() == eng::Node::kNoStructureId) return;
    structure_.RemoveObject(group->getStructureId());
    group->setStructureId(eng::Node::kNoStructureId);
}

// Searches the children one by one, since a scene may also hold children that are not groups; null
// when no group has the id.
CCRenderGroup* CCGameScene::getRenderGroup(int id) const {
    for (eng::Node* child : children_) {
        auto* group = dynamic_cast<CCRenderGroup*>(child);
        if (group && group->getId() == id) return group;
    }
    return nullptr;
}

CCRenderGroup* CCGameScene::ensureRenderGroup(int id) {
    if (id < 0) return nullptr;
    if (CCRenderGroup* group = getRenderGroup(id)) return group;
    // A group made on demand sorts and culls its children, is stamped itself and uses the scene's
    // camera.
    return makeGroup(id, true, true, true, false);
}

void CCGameScene::addToRenderGroup(eng::Node* node, int id, int z, int tag) {
    if (!node) return;
    // With a negative id there is no group, and the node is not added anywhere.
    if (CCRenderGroup* group = ensureRenderGroup(id)) group->addChild(node, z, tag);
}

void CCGameScene::setGroupVisibleExcept(int id, bool visible) {
    for (eng::Node* child : children_) {
        auto* group = dynamic_cast<CCRenderGroup*>(child);
        if (group && group->getId() != id) group->setVisible(visible);
    }
}

void CCGameScene::addChild(eng::Node* child, int z, int tag) {
    eng::Scene::addChild(child, z, tag);
    auto* group = dynamic_cast<CCRenderGroup*>(child);
    // The parent is checked after the base call, so a group is attached only if it really became a
    // child of this scene.
    if (group && group->getParent() == this) group->attachToScene(this);
}

void CCGameScene::onChildRemoved(eng::Node* child) {
    if (auto* group = dynamic_cast<CCRenderGroup*>(child)) group->detachFromScene();
}

void CCGameScene::setCamera(eng::LookAtCamera* camera) {
    // Null is ignored, so camera_ stays set after init(); the view calculations use it without a
    // test.
    if (!camera || camera == camera_) return;
    camera->retain();
    camera_->release();
    camera_ = camera;
    // The box moves with the next draw, which re-registers it at the new camera's view.
    if (cameraId_ != SweepAndPrune::kInvalidId) structure_.RemoveObject(cameraId_);
    // With no id, markVisible() adds a new camera box instead of updating the removed one.
    cameraId_ = SweepAndPrune::kInvalidId;
}

// Pushes a matrix that endCustomCamera() pops under the same condition. The group and whether it
// has a camera must not change between the two calls, or the stack loses its balance.
void CCGameScene::beginCustomCamera(int id) {
    CCRenderGroup* group = getRenderGroup(id);
    if (!group || !group->getCustomCamera()) return;
    eng::MatrixStack::push(eng::MatrixMode::ModelView);
    applyCameraMatrix(group->getCustomCamera());
}

void CCGameScene::endCustomCamera(int id) {
    CCRenderGroup* group = getRenderGroup(id);
    if (!group || !group->getCustomCamera()) return;
    eng::MatrixStack::pop(eng::MatrixMode::ModelView);
}

void CCGameScene::applyCameraMatrix(eng::LookAtCamera* camera) {
    // Starts from the identity, so the view does not build on whatever matrix was on top. The
    // change hits the top of the stack, which is why callers push first.
    eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::Mat4{});
    if (camera) {
        camera->locate();
        return;
    }
    // Without a camera, a newly created one with its default view is used.
    eng::LookAtCamera* standard = eng::LookAtCamera::create();
    standard->locate();
}

void CCGameScene::computeVisibleRect(const eng::Mat4& projection, const eng::Mat4& modelView) {
    // An orthographic projection holds 2 / width in m[0] and 2 / height in m[5], so the inverse is
    // half the size: 960 points wide gives 1 / (2 / 960) = 480. With a view translation of -480,
    // minX is 480 - 480 = 0 and the rectangle runs from 0 to 960. This holds for a view that only
    // translates.
    halfWidth_ = 1 / projection.m[0];
    halfHeight_ = 1 / projection.m[5];
    const float minX = -modelView.m[12] - halfWidth_, minY = -modelView.m[13] - halfHeight_;
    visible_ = Rectangle{minX, minY, 2 * halfWidth_, 2 * halfHeight_};
    // Remembers which camera state the rectangle belongs to, so getVisibleRect() can tell when it
    // is out of date.
    cameraSeen_ = camera_;
    cameraChangesSeen_ = camera_->changes();
}

const Rectangle& CCGameScene::getVisibleRect() {
    // Between draws the camera may be moved or replaced. The rectangle is then worked out again
    // from its view matrix, with the half sizes of the last draw.
    if (cameraSeen_ != camera_ || cameraChangesSeen_ != camera_->changes()) {
        const eng::Mat4& view = camera_->viewMatrix();
        const float minX = -view.m[12] - halfWidth_, minY = -view.m[13] - halfHeight_;
        visible_ = Rectangle{minX, minY, 2 * halfWidth_, 2 * halfHeight_};
        cameraSeen_ = camera_;
        cameraChangesSeen_ = camera_->changes();
    }
    return visible_;
}

eng::Vec2 CCGameScene::screenToWorld(float x, float y) {
    const Rectangle& v = getVisibleRect();
    // Screen y runs down from the top and world y runs up, hence the flip: with a visible
    // rectangle of 960 x 640 at (0, 0), screen (100, 40) becomes world (100, 600).
    return eng::Vec2{v.x + x, v.y + v.height - y};
}

// Converts for the camera of group 100, taking only the size of the visible rectangle, not its
// origin. Without a custom camera the translation is 0, and on a 960 x 640 view the top-left
// corner becomes (-480, 320). Without the group the result is (0, 0).
eng::Vec2 CCGameScene::screenToUIWorld(float x, float y) {
    CCRenderGroup* group = getRenderGroup(100);
    if (!group) return eng::Vec2{0, 0};
    float tx = 0, ty = 0;
    if (eng::LookAtCamera* camera = group->getCustomCamera()) {
        const eng::Mat4& view = camera->viewMatrix();
        tx = view.m[12];
        ty = view.m[13];
    }
    const Rectangle& v = getVisibleRect();
    return eng::Vec2{-tx - v.width / 2 + x, -ty + v.height / 2 - y};
}

eng::Vec2 CCGameScene::designToScene(eng::Vec2 point, const eng::Node* target) const {
    eng::LookAtCamera* camera = camera_;
    // The nearest enclosing group with a camera of its own decides; otherwise, or with a null
    // target, the scene's camera is used.
    for (const eng::Node* n = target; n && n != this; n = n->getParent()) {
        auto* group = dynamic_cast<const CCRenderGroup*>(n);
        if (group && group->isUseCustomCamera() && group->getCustomCamera()) {
            camera = group->getCustomCamera();
            break;
        }
    }
    const eng::Mat4& view = camera->viewMatrix();
    // The point is measured from the lower-left corner with y up, so nothing is flipped here,
    // unlike in screenToWorld().
    return eng::Vec2{-view.m[12] - halfWidth_ + point.x, -view.m[13] - halfHeight_ + point.y};
}

// Registering a node twice has no effect. No reference is taken, so a node must be unregistered
// before it is destroyed.
void CCGameScene::registerCulled(eng::Node* node) {
    if (!node || culledIndex_.count(node)) return;
    culledIndex_[node] = culled_.size();
    // Stamp 0 marks the entry as not yet processed; its box is made by the next
    // refreshCulledBoxes().
    culled_.push_back(Culled{node, 0});
}

void CCGameScene::unregisterCulled(eng::Node* node) {
    auto it = culledIndex_.find(node);
    if (it == culledIndex_.end()) return;
    const size_t at = it->second;
    culledIndex_.erase(it);
    if (node->getStructureId() != eng::Node::kNoStructureId) structure_.RemoveObject(node->getStructureId());
    node->setStructureId(eng::Node::kNoStructureId);
    // The last entry fills the gap, which avoids shifting the list. Removing slot 0 of three moves
    // entry 2 there and sets its index to 0, then drops the last slot. When the node itself is
    // last, only the drop is needed.
    if (at + 1 != culled_.size()) {
        culled_[at] = culled_.back();
        culledIndex_[culled_[at].node] = at;
    }
    culled_.pop_back();
}

void CCGameScene::refreshCulledBoxes() {
    for (Culled& entry : culled_) {
        eng::Node* node = entry.node;
        const uint64_t stamp = node->chainTransformStamp();
        // An unchanged stamp means that nothing in the chain of transforms has moved, so the box
        // still fits; 0 is never taken as unchanged.
        if (stamp == entry.stamp && entry.stamp != 0) continue;
        entry.stamp = stamp;
        const uint32_t id = node->getStructureId();
        // A node without area (a plain container) is never culled: it keeps no box.
        if (!HasArea(node->getContentSize())) {
            if (id != eng::Node::kNoStructureId) structure_.RemoveObject(id);
            node->setStructureId(eng::Node::kNoStructureId);
            continue;
        }
        const AABB box = BoxOf(node->getBoundingBoxInWorld());
        if (id == eng::Node::kNoStructureId) {
            const uint32_t added = structure_.AddObject(node, box, kCulledGroup, 0);
            if (added != SweepAndPrune::kInvalidId) node->setStructureId(added);
        } else {
            structure_.UpdateObject(id, box);
        }
    }
}

void CCGameScene::markVisible() {
    const AABB cameraBox{{visible_.x, visible_.y, -0.5f},
                         {visible_.x + visible_.width, visible_.y + visible_.height, 0.5f}};
    // The first draw, and the first after setCamera(), adds the box; later draws move it.
    if (cameraId_ == SweepAndPrune::kInvalidId) {
        cameraId_ = structure_.AddObject(nullptr, cameraBox, kCameraGroup, 0);
    } else {
        structure_.UpdateObject(cameraId_, cameraBox);
    }
    refreshCulledBoxes();
    // Boxes enter the structure only when it is flushed.
    structure_.DumpPairs();
    Stamper stamper(visitSerial_);
    // The query runs with the box itself after the flush, so nodes registered since the last draw
    // are stamped in this one.
    structure_.QueryObjectsByAABB(cameraBox, &stamper, kQueryMask);
}

// The matrix passed in is not used: the scene starts from its own camera.
void CCGameScene::visit(const eng::Mat4&) {
    if (!isVisible()) return;
    // A new serial makes the stamps of earlier draws outdated without a pass to clear them.
    visitSerial_ = ++g_visitSerials;
    if (visitSerial_ == 0) visitSerial_ = ++g_visitSerials;  // 0 is what unstamped nodes carry
    eng::MatrixStack::push(eng::MatrixMode::ModelView);
    applyCameraMatrix(camera_);
    // Must follow the camera matrix, which it reads from the stack, and precede markVisible(),
    // which uses the rectangle. The stamps must be set before the children are visited.
    computeVisibleRect(eng::MatrixStack::top(eng::MatrixMode::Projection),
                       eng::MatrixStack::top(eng::MatrixMode::ModelView));
    markVisible();
    const eng::Mat4 base = eng::MatrixStack::currentMVP();
    // Groups and any other children in z order (a group's z is its id).
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->visit(base);
    eng::MatrixStack::pop(eng::MatrixMode::ModelView);
}

void CCGameScene::pick(const Probe& probe, uint32_t mask, std::vector<eng::Node*>& result) {
    result.clear();
    const eng::FrameDriver* driver = eng::FrameDriver::existing();
    // Without a driver, sprites are tested by pixel.
    const bool pixels = !driver || driver->pixelPickMode != 0;
    std::unordered_set<uint64_t> seen;
    std::vector<eng::Node*> stack;
    for (eng::Node* child : children_) {
        auto* group = dynamic_cast<CCRenderGroup*>(child);
        if (!group || !group->isVisible() || !PickableGroup(group->getId())) continue;
        // Depth first, children in drawing order.
        stack.assign(group->getChildren().rbegin(), group->getChildren().rend());
        while (!stack.empty()) {
            eng::Node* node = stack.back();
            stack.pop_back();
            // A hidden node hides everything below it from the pick.
            if (!node->isVisible()) continue;
            const eng::Size size = node->getContentSize();
            if (HasArea(size)) {
                // A node with area that the probe misses ends the search of its branch, so
                // children reaching outside its box are not found there. A node without area is no
                // result itself, but its children are still searched.
                if (!probe.meets(node->getBoundingBoxInWorld())) continue;
                // Mask 0 takes every node; otherwise one common bit is enough, as with 6 and 4. A
                // node that fails here still has its children searched.
                bool accepted = mask == 0 || (mask & node->getPickMask()) != 0;
                auto* sprite = dynamic_cast<eng::Sprite*>(node);
                // Only point picks look at pixels. Box picks, nodes that are no textured sprite
                // and sprites picked by box are settled by the world box.
                if (accepted && probe.isPoint && pixels && sprite && sprite->getTexture() && !sprite->isPickByBox()) {
                    float lx = 0, ly = 0;
                    // A transform that cannot be inverted counts as a miss.
                    accepted = WorldToLocal(node->nodeToWorldTransform(), probe.x, probe.y, &lx, &ly) &&
                               sprite->hitTestLocal(lx, ly);
                }
                if (accepted && seen.insert(node->objectId()).second) result.push_back(node);
            }
            const std::vector<eng::Node*>& children = node->getChildren();
            // Pushed in reverse, so the first child comes off the stack first.
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
    }
    // Insertion sort: memory-safe whatever the comparator, and stable.
    std::vector<eng::Node*> tops(result.size());
    // The top-level nodes are looked up once and then moved in step with the results, which saves
    // climbing the tree for each comparison.
    for (size_t i = 0; i < result.size(); ++i) tops[i] = TopLevel(result[i]);
    for (size_t i = 1; i < result.size(); ++i) {
        eng::Node* node = result[i];
        eng::Node* top = tops[i];
        size_t j = i;
        // The bound on j alone keeps the indices in range, whatever the comparison answers. Ties
        // do not move, so they keep the drawing order.
        while (j > 0 && PickedBefore(node, top, result[j - 1], tops[j - 1])) {
            result[j] = result[j - 1];
            tops[j] = tops[j - 1];
            --j;
        }
        result[j] = node;
        tops[j] = top;
    }
}

void CCGameScene::IntersectQuery(float x, float y, std::vector<eng::Node*>& result, uint32_t mask) {
    // The point comes in screen coordinates, with y down from the top, while the boxes are
    // compared in world space.
    const eng::Vec2 world = screenToWorld(x, y);
    Probe probe{true, world.x, world.y, AABB{}};
    pick(probe, mask, result);
}

void CCGameScene::IntersectQueryByAABB(const SweepAndPrune::AABB& box, uint32_t mask,
                                       std::vector<eng::Node*>& result) {
    // The box is already in world coordinates and is used as it is.
    Probe probe{false, 0, 0, box};
    pick(probe, mask, result);
}

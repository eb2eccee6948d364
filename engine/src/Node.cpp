// Scene-graph nodes: ownership of children, z-ordered visiting, transforms.
#include "eng/Node.h"

#include <algorithm>

#include "eng/ActionRunner.h"
#include "eng/FrameDriver.h"
#include "eng/MatrixStack.h"
#include "eng/NodeAction.h"
#include "eng/Scheduler.h"

namespace eng {
namespace {

bool DrawsBefore(const Node* a, int aZ, unsigned long aArrival, int bZ, unsigned long bArrival) {
    return aZ != bZ ? aZ < bZ : aArrival < bArrival;
}

// Shared by all nodes, so a newer stamp is larger than any given before it.
uint64_t g_transformStamps = 0;

// Uses existing() and copes with null, so a node can be destroyed or cleaned up when there is no
// driver.
Scheduler* ExistingScheduler() {
    FrameDriver* driver = FrameDriver::existing();
    return driver ? driver->getScheduler() : nullptr;
}

ActionRunner* ExistingRunner() {
    FrameDriver* driver = FrameDriver::existing();
    return driver ? driver->getActionRunner() : nullptr;
}

}  // namespace

Node* Node::create() {
    // The new node belongs to the autorelease pool; it lasts only if someone retains it, as
    // addChild does.
    Node* node = new Node();
    node->autorelease();
    return node;
}

Scene* Scene::create() {
    Scene* scene = new Scene();
    scene->autorelease();
    return scene;
}

Layer* Layer::create() {
    Layer* layer = new Layer();
    layer->autorelease();
    return layer;
}

Node::~Node() {
    // The scheduler must forget this node before its memory goes.
    if (Scheduler* scheduler = ExistingScheduler()) scheduler->unscheduleAllForTarget(this);
    for (Node* child : children_) {
        // A child may live on through other references, so its link to this parent is cut first.
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
}

void Node::addChild(Node* child, int z, int tag) {
    // A child that already has a parent is ignored, not moved; it must be removed from there
    // first.
    if (!child || child == this || child->parent_) return;
    child->retain();
    child->parent_ = this;
    child->z_ = z;
    // A tag of -1 means "keep the child's present tag".
    if (tag != -1) child->tag_ = tag;
    child->arrival_ = nextArrival_++;
    child->touchTransform();
    // Later arrivals with the same z go last.
    auto at = std::upper_bound(children_.begin(), children_.end(), child, [](const Node* a, const Node* b) {
        return DrawsBefore(a, a->z_, a->arrival_, b->z_, b->arrival_);
    });
    // Inserting by binary search relies on children_ being sorted already, which setZOrder keeps
    // true by sorting again.
    children_.insert(at, child);
    // Comes last, so the child's onEnter finds it fully attached.
    if (running_) child->onEnter();
}

// The child leaves the list first, so the callbacks no longer find it there, though parent_ stays
// set until they are done. The release is last because it may delete the child. With cleanup
// false, its actions and schedules are kept for a later return.
void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    onChildRemoved(child);
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    child->release();
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this, true);
}

void Node::removeAllChildren() {
    std::vector<Node*> leaving;
    // Taking the list away first means callbacks that add or remove children can't disturb the
    // loop.
    leaving.swap(children_);
    for (Node* child : leaving) {
        onChildRemoved(child);
        if (child->running_) child->onExit();
        child->cleanup();
        child->parent_ = nullptr;
        child->release();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

void Node::setZOrder(int z) {
    z_ = z;
    if (!parent_) return;
    // A moved child goes last among its new equals, as if it had just arrived.
    arrival_ = parent_->nextArrival_++;
    parent_->sortChildren();
}

void Node::sortChildren() {
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return DrawsBefore(a, a->z_, a->arrival_, b->z_, b->arrival_);
    });
}

void Node::setPosition(float x, float y) {
    position_ = {x, y};
    touchTransform();
}

void Node::setAnchorPoint(float x, float y) {
    anchor_ = {x, y};
    touchTransform();
}

void Node::setContentSize(float w, float h) {
    contentSize_ = {w, h};
    touchTransform();
}

void Node::setScale(float s) {
    scaleX_ = scaleY_ = s;
    touchTransform();
}

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    touchTransform();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    touchTransform();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore == ignoreAnchor_) return;
    ignoreAnchor_ = ignore;
    touchTransform();
}

Mat4 Node::nodeToParentTransform() const {
    // Positive rotation turns clockwise on screen (y up), hence the negated angle.
    float x = position_.x, y = position_.y;
    // Cancels the anchor shift of the last translation below. With anchor 0.5, width 100 and x =
    // 0, x becomes 50, so the left edge lands on 0 while scale and rotation still turn about the
    // anchor.
    if (ignoreAnchor_) {
        x += anchor_.x * contentSize_.width;
        y += anchor_.y * contentSize_.height;
    }
    // Read from the right: the anchor moves to the origin, then come scale, rotation and the move
    // to the position.
    return Mat4::translation(x, y) * Mat4::rotationZ(-rotation_) *
           Mat4::scale(scaleX_, scaleY_) *
           Mat4::translation(-anchor_.x * contentSize_.width, -anchor_.y * contentSize_.height);
}

void Node::touchTransform() {
    transformStamp_ = ++g_transformStamps;
}

uint64_t Node::chainTransformStamp() const {
    // Stamps only grow, so the sum grows whenever any of them changes.
    uint64_t sum = 0;
    for (const Node* node = this; node; node = node->parent_) sum += node->transformStamp_;
    return sum;
}

Mat4 Node::nodeToWorldTransform() const {
    Mat4 transform = nodeToParentTransform();
    // Stops before the topmost ancestor, whose own transform is left out, so world space here is
    // the space of that root. A node without a parent gives its own transform.
    for (const Node* node = parent_; node && node->parent_; node = node->parent_)
        transform = node->nodeToParentTransform() * transform;
    return transform;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return nodeToWorldTransform().inverse().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().transformPoint(nodePoint);
}

Rect Node::getBoundingBoxInWorld() const {
    const Mat4 t = nodeToWorldTransform();
    const float w = contentSize_.width, h = contentSize_.height;
    // All four corners are needed, as rotation can make any of them the extreme: a 100 x 50 box
    // turned by 90 degrees is 50 wide and 100 high. The first corner seeds the limits, since
    // starting from 0 would stretch the box to the origin.
    const float xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const float x = t.m[0] * xs[i] + t.m[4] * ys[i] + t.m[12];
        const float y = t.m[1] * xs[i] + t.m[5] * ys[i] + t.m[13];
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

namespace {
SpriteShade g_inheritedShade = SpriteShade::Normal;  // GL thread only
}  // namespace

SpriteShade Node::inheritedShade() {
    return g_inheritedShade;
}

void Node::visit(const Mat4& parentTransform) {
    if (!visible_) return;
    const SpriteShade outer = g_inheritedShade;
    // The nearest shaded ancestor wins. Normal means "inherit", so a child can't switch the shade
    // off within a shaded tree.
    if (treeShade_ != SpriteShade::Normal) g_inheritedShade = treeShade_;
    // Puts the outer shade back when visit ends, so that siblings drawn later don't pick up this
    // node's shade.
    struct Restore {
        SpriteShade shade;
        ~Restore() { g_inheritedShade = shade; }
    } restore{outer};
    const Mat4 local = nodeToParentTransform();
    const Mat4 transform = parentTransform * local;
    // The stack mirrors the transform for drawing code that reads it instead.
    MatrixStack::push(MatrixMode::ModelView);
    MatrixStack::multiply(MatrixMode::ModelView, local);
    size_t i = 0;
    // Children with negative z are drawn beneath the node and the rest above it. The second loop
    // goes on from the same i, which works because the list is sorted by z.
    for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->visit(transform);
    draw(transform);
    for (; i < children_.size(); ++i) children_[i]->visit(transform);
    // Must match the push above, or later siblings would be drawn with this node's transform.
    MatrixStack::pop(MatrixMode::ModelView);
}

void Node::onEnter() {
    running_ = true;
    if (Scheduler* scheduler = ExistingScheduler()) scheduler->resumeTarget(this);
    // Loops by index because onEnter may add children, which would invalidate iterators.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onEnter();
}

void Node::onExit() {
    running_ = false;
    // Only pauses: the schedules stay and onEnter resumes them, whereas cleanup removes them for
    // good.
    if (Scheduler* scheduler = ExistingScheduler()) scheduler->pauseTarget(this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onExit();
}

void Node::cleanup() {
    if (Scheduler* scheduler = ExistingScheduler()) scheduler->unscheduleAllForTarget(this);
    stopAllActions();
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->cleanup();
}

NodeAction* Node::runAction(NodeAction* action) {
    if (!action) return nullptr;
    FrameDriver::shared()->getActionRunner()->addAction(action, this);
    return action;
}

void Node::stopAction(NodeAction* action) {
    ActionRunner* runner = ExistingRunner();
    // The target check keeps a node from stopping an action that runs on another one.
    if (runner && action && action->isRunning() && action->getTarget() == this) runner->removeAction(action);
}

void Node::stopAllActions() {
    if (ActionRunner* runner = ExistingRunner()) runner->removeAllActionsFromTarget(this);
}

void Node::stopActionByTag(int tag) {
    if (ActionRunner* runner = ExistingRunner()) runner->removeActionByTag(tag, this);
}

NodeAction* Node::getActionByTag(int tag) const {
    ActionRunner* runner = ExistingRunner();
    return runner ? runner->getActionByTag(tag, const_cast<Node*>(this)) : nullptr;
}

unsigned Node::getRunningActionCount() const {
    ActionRunner* runner = ExistingRunner();
    return runner ? static_cast<unsigned>(runner->getRunningActionCount(this)) : 0;
}

void Node::scheduleUpdate(int priority) {
    // Off-stage nodes wait paused until they enter.
    FrameDriver::shared()->getScheduler()->scheduleUpdateForTarget(this, priority, !running_);
}

void Node::unscheduleUpdate() {
    if (Scheduler* scheduler = ExistingScheduler()) scheduler->unscheduleUpdateForTarget(this);
}

}  // namespace eng

/*
 * Exercises the scene-graph node through small trees built in memory: draw order, ownership, enter
 * and exit, scheduled updates and transforms. Named nodes append to the fixture's log when drawn
 * or updated, so an expected order is checked by comparing whole lists of strings. Created nodes
 * start with a reference held by the autorelease pool, so a test that drains the pool midway must
 * first retain or parent whatever it still needs. Update tests go through the shared frame
 * driver's scheduler, which the fixture destroys after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/Scheduler.h"

namespace eng {
namespace {

// Logs draws and updates by name.
class Named : public Node {
public:
    // The count of one from new is handed to the pool, so the caller owns nothing and must retain
    // or add the node to keep it past a drain. The log is borrowed and has to outlive the last
    // draw or update.
    static Named* create(std::string name, std::vector<std::string>* log) {
        auto* node = new Named();
        node->name = std::move(name);
        node->log = log;
        node->autorelease();
        return node;
    }
    void draw(const Mat4&) override { log->push_back(name); }
    void update(float) override { log->push_back("update " + name); }
    std::string name;
    std::vector<std::string>* log = nullptr;
};

using Log = std::vector<std::string>;

class NodeTest : public ::testing::Test {
protected:
    // The pool is drained first so that nodes it frees, which unschedule themselves as they die,
    // still find the frame driver and its scheduler in place.
    void TearDown() override {
        AutoreleasePool::current().drain();
        FrameDriver::destroy();
    }
    Log log;
};

// Treats the matrix as column-major, with the translation in elements 12 and 13, and maps a point
// with z 0 and w 1. The resulting z and w are not computed.
Vec2 Apply(const Mat4& m, float x, float y) {
    return Vec2{m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13]};
}

TEST_F(NodeTest, ChildrenDrawByZThenArrivalWithNegativeZBelowTheParent) {
    Named* parent = Named::create("parent", &log);
    parent->addChild(Named::create("b1", &log), 1);
    parent->addChild(Named::create("a0", &log), 0);
    parent->addChild(Named::create("c-1", &log), -1);
    parent->addChild(Named::create("d1", &log), 1);
    parent->addChild(Named::create("e0", &log), 0);
    parent->addChild(Named::create("f-2", &log), -2);
    parent->visit(Mat4{});
    EXPECT_EQ(log, (Log{"f-2", "c-1", "parent", "a0", "e0", "b1", "d1"}));

    // A moved child goes after the siblings already at its new z.
    log.clear();
    // Children are kept in draw order, so the back is d1 (z 1, added after b1) and the front is
    // f-2. Both land at z 0 behind a0 and e0, in the order they were moved.
    parent->getChildren().back()->setZOrder(0);  // d1
    parent->getChildren().front()->setZOrder(0);  // f-2
    parent->visit(Mat4{});
    EXPECT_EQ(log, (Log{"c-1", "parent", "a0", "e0", "d1", "f-2", "b1"}));
}

TEST_F(NodeTest, InvisibleNodesAndTheirChildrenAreSkipped) {
    Named* root = Named::create("root", &log);
    Named* hidden = Named::create("hidden", &log);
    hidden->addChild(Named::create("under hidden", &log));
    root->addChild(hidden);
    root->addChild(Named::create("shown", &log));
    // The hidden node stays in the tree; the visit stops at it, so its child is never reached
    // although that child is itself visible.
    hidden->setVisible(false);
    root->visit(Mat4{});
    EXPECT_EQ(log, (Log{"root", "shown"}));
}

TEST_F(NodeTest, ParentsOwnTheirChildren) {
    Node* parent = Node::create();
    parent->retain();
    Node* kept = Node::create();
    Node* removed = Node::create();
    parent->addChild(kept, 0, 7);
    parent->addChild(removed);
    // The ids are copied now because the pointers may not be read once the nodes are deleted,
    // while an id can still be looked up.
    const uint64_t keptId = kept->objectId(), removedId = removed->objectId();
    // One reference belongs to the pool and one to the parent.
    EXPECT_EQ(kept->retainCount(), 2u);
    EXPECT_EQ(parent->getChildByTag(7), kept);
    EXPECT_EQ(kept->getParent(), parent);

    AutoreleasePool::current().drain();  // only the parent's references remain
    // After the drain the parent holds the last reference, so removal deletes the node at once.
    parent->removeChild(removed);
    EXPECT_FALSE(Ref::isLive(removedId));
    EXPECT_TRUE(Ref::isLive(keptId));
    parent->release();
    EXPECT_FALSE(Ref::isLive(keptId));
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtree) {
    Node* root = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    child->addChild(grandchild);
    root->addChild(child);
    // The grandchild hangs two levels down, so this passes only if entering recurses instead of
    // stopping at direct children.
    root->onEnter();
    EXPECT_TRUE(grandchild->isRunning());

    Node* late = Node::create();
    child->addChild(late);
    EXPECT_TRUE(late->isRunning()) << "a child added to a running node enters at once";

    child->retain();
    child->removeFromParent();
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(grandchild->isRunning());
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
    root->onExit();
}

TEST_F(NodeTest, ScheduledUpdatesFollowRunningStateAndStopWithTheNode) {
    Scheduler* scheduler = FrameDriver::shared()->getScheduler();
    Named* root = Named::create("root", &log);
    root->retain();  // survives the drain below
    Named* child = Named::create("child", &log);
    root->addChild(child);
    child->scheduleUpdate();
    // A zero time step is enough, since an update callback runs once per frame whatever the
    // elapsed time.
    scheduler->update(0);
    EXPECT_TRUE(log.empty()) << "a node off stage does not update";

    root->onEnter();
    scheduler->update(0);
    EXPECT_EQ(log, (Log{"update child"}));

    child->retain();
    root->removeChild(child);  // cleanup unschedules
    // Had removal merely paused the entry, entering again would wake it and a second "update
    // child" would be logged.
    child->onEnter();
    scheduler->update(0);
    EXPECT_EQ(log, (Log{"update child"}));
    child->onExit();
    child->release();

    // A dying node unschedules itself; the scheduler must not call it afterwards.
    Named* doomed = Named::create("doomed", &log);
    doomed->retain();
    doomed->onEnter();
    doomed->scheduleUpdate();
    AutoreleasePool::current().drain();
    // The drain took the pool's reference, so this drops the last one while the node is still
    // running and scheduled.
    doomed->release();
    scheduler->update(0);
    EXPECT_EQ(log, (Log{"update child"}));
    root->onExit();
    root->release();
}

// The local point is taken relative to the anchor, scaled, rotated clockwise and then moved to the
// position. In "all together" the anchor offset is (2, 1), so (0, 0) becomes (-2, -1), scaled (-4,
// -2), rotated (-2, 4), and with (10, 20) added (8, 24).
TEST_F(NodeTest, TransformTranslatesRotatesClockwiseScalesAndAnchors) {
    struct Case {
        const char* name;
        Vec2 position, anchor;
        Size size;
        float scale, rotation;
        Vec2 local, expected;
    };
    const Case cases[] = {
        {"identity", {0, 0}, {0, 0}, {0, 0}, 1, 0, {3, 4}, {3, 4}},
        {"translate", {10, 20}, {0, 0}, {0, 0}, 1, 0, {1, 1}, {11, 21}},
        {"anchor centre", {10, 20}, {0.5f, 0.5f}, {4, 2}, 1, 0, {0, 0}, {8, 19}},
        {"scale about anchor", {10, 20}, {0.5f, 0.5f}, {4, 2}, 2, 0, {4, 2}, {14, 22}},
        {"rotate clockwise", {0, 0}, {0, 0}, {0, 0}, 1, 90, {1, 0}, {0, -1}},
        {"all together", {10, 20}, {0.5f, 0.5f}, {4, 2}, 2, 90, {0, 0}, {8, 24}},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setPosition(c.position.x, c.position.y);
        node->setAnchorPoint(c.anchor.x, c.anchor.y);
        node->setContentSize(c.size.width, c.size.height);
        node->setScale(c.scale);
        node->setRotation(c.rotation);
        const Vec2 got = Apply(node->nodeToParentTransform(), c.local.x, c.local.y);
        // A quarter turn is not exact in floating point, hence a tolerance instead of equality.
        EXPECT_NEAR(got.x, c.expected.x, 1e-4) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4) << c.name;
    }
}

// Records the transform it is drawn with.
class TransformProbe : public Node {
public:
    static TransformProbe* create() {
        auto* node = new TransformProbe();
        node->autorelease();
        return node;
    }
    // Stores a copy, so the matrix can be inspected after the visit has returned.
    void draw(const Mat4& transform) override { seen = transform; }
    Mat4 seen;
};

// The child's origin (1, 1) is doubled to (2, 2), moved by the parent to (102, 2) and then by the
// visiting transform to (102, 7). Composing in another order would scale the wrong offsets.
TEST_F(NodeTest, VisitComposesParentTransforms) {
    Node* parent = Node::create();
    parent->setPosition(100, 0);
    parent->setScale(2);
    TransformProbe* child = TransformProbe::create();
    child->setPosition(1, 1);
    parent->addChild(child);
    parent->visit(Mat4::translation(0, 5));
    const Vec2 origin = Apply(child->seen, 0, 0);
    EXPECT_FLOAT_EQ(origin.x, 102);
    EXPECT_FLOAT_EQ(origin.y, 7);
}

}  // namespace
}  // namespace eng

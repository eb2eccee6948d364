#pragma once
// Scene-graph nodes: a z-ordered child list and a 2D transform.
#include <cstdint>
#include <string>
#include <vector>

#include "eng/DrawTypes.h"
#include "eng/Geometry.h"
#include "eng/Ref.h"

namespace eng {

class NodeAction;

class Node : public Ref {
public:
    static Node* create();  // autoreleased
    ~Node() override;

    const char* ScriptTypeName() const override { return "Node"; }

    // Children are kept sorted by z, then by arrival order. Retains the child.
    virtual void addChild(Node* child, int z = 0, int tag = -1);
    void removeChild(Node* child, bool cleanup = true);
    // Virtual: a node with pending work of its own cancels it here.
    virtual void removeFromParent();
    void removeAllChildren();
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    int getZOrder() const { return z_; }
    // Moves the node among its siblings; it goes last among those of equal z.
    void setZOrder(int z);
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void setPosition(float x, float y);
    Vec2 getPosition() const { return position_; }
    void setAnchorPoint(float x, float y);
    Vec2 getAnchorPoint() const { return anchor_; }
    // When set, the position places the content box's bottom-left corner
    // whatever the anchor (which still centres scale and rotation).
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    void setContentSize(float w, float h);
    Size getContentSize() const { return contentSize_; }
    void setScale(float s);
    void setScale(float sx, float sy);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise on screen.
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    // Local transform relative to the parent.
    Mat4 nodeToParentTransform() const;

    // Draws this node and its children under parentTransform (projection
    // included), which is the matrix stack's projection x model-view when the
    // frame driver visits; the node's transform is pushed on the model-view stack
    // meanwhile.
    virtual void visit(const Mat4& parentTransform);
    virtual void draw(const Mat4& transform) {}

    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops the node's scheduled work and its actions; called when it leaves the
    // tree for good.
    virtual void cleanup();

    // Runs action on this node through the frame driver's action runner (its
    // first step comes in the next action pass) and returns it. An action that
    // is running already is refused (nothing changes).
    NodeAction* runAction(NodeAction* action);
    // Stops one of this node's actions; nothing for an action of another node.
    void stopAction(NodeAction* action);
    void stopAllActions();
    // The first running action with the tag.
    void stopActionByTag(int tag);
    NodeAction* getActionByTag(int tag) const;
    unsigned getRunningActionCount() const;

    // Schedules this->update(dt) with the frame driver's scheduler; the update is
    // paused while the node is not running (onEnter resumes it, onExit pauses it).
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();

    // --- What scenes that cull and pick their nodes keep on them ---
    static constexpr uint32_t kNoStructureId = 0xFFFFFFFFu;
    // Whether the node takes part in visibility culling (its group sets it).
    void setCullEnabled(bool on) { cull_ = on; }
    bool isCullEnabled() const { return cull_; }
    // The node's box id in its scene's culling structure, or kNoStructureId.
    uint32_t getStructureId() const { return structureId_; }
    void setStructureId(uint32_t id) { structureId_ = id; }
    // The frame counter of the last frame the node was found visible in.
    unsigned getVisitStamp() const { return visitStamp_; }
    void setVisitStamp(unsigned stamp) { visitStamp_ = stamp; }
    // Bits a pick query's mask must share with the node (all bits by default).
    void setPickMask(uint32_t mask) { pickMask_ = mask; }
    uint32_t getPickMask() const { return pickMask_; }
    // Where the node stands for front-to-back ordering of picks: its position
    // unless a node class says otherwise.
    virtual Vec2 getPosForZOrder() const { return position_; }
    // The transform into the coordinates of the tree's root (the root's own
    // transform is not applied: a scene is the world).
    Mat4 nodeToWorldTransform() const;
    // The content rectangle (0, 0)-(content size) through nodeToWorldTransform, as a box.
    Rect getBoundingBoxInWorld() const;
    // A point of the tree's root coordinates in this node's own (content) space,
    // through the inverse of nodeToWorldTransform, and back.
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // Grows with every change of position, anchor, size, scale or rotation of
    // this node or its ancestors, and when the node joins a parent.
    uint64_t chainTransformStamp() const;
    // Grey or red drawing of every sprite and batch node under this node (this
    // one too), also of ones added later: it replaces only their normal
    // program, never one of their own. A nearer node's shade wins.
    void setTreeShade(SpriteShade shade) { treeShade_ = shade; }
    SpriteShade getTreeShade() const { return treeShade_; }
    // The shade of the subtree being drawn now (Normal outside a visit).
    static SpriteShade inheritedShade();
    // Told when a child leaves it (removeChild, removeAllChildren), before the child is released.
    virtual void onChildRemoved(Node* child) {}

protected:
    Node() = default;
    void touchTransform();
    std::vector<Node*> children_;
    Node* parent_ = nullptr;

private:
    int z_ = 0;
    int tag_ = -1;
    unsigned long arrival_ = 0;
    unsigned long nextArrival_ = 0;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    bool running_ = false;
    bool cull_ = false;
    uint32_t structureId_ = kNoStructureId;
    unsigned visitStamp_ = 0;
    uint32_t pickMask_ = 0xFFFFFFFFu;
    uint64_t transformStamp_ = 0;
    SpriteShade treeShade_ = SpriteShade::Normal;
    void sortChildren();
};

class Scene : public Node {
public:
    static Scene* create();
    const char* ScriptTypeName() const override { return "Scene"; }
    // A design point (from the bottom-left) in the coordinates target is drawn
    // in. A plain scene's coordinates are design points; a scene whose nodes
    // are drawn through cameras answers for the camera that draws target.
    virtual Vec2 designToScene(Vec2 point, const Node* target) const { return point; }
};

class Layer : public Node {
public:
    static Layer* create();
    const char* ScriptTypeName() const override { return "Layer"; }
};

// A layer filled with one colour over its content size (anchored at its
// lower-left corner).
class ColorLayer : public Layer {
public:
    static ColorLayer* create(Color4B color);  // sized to the design size
    static ColorLayer* create(Color4B color, float width, float height);
    const char* ScriptTypeName() const override { return "ColorLayer"; }
    void setColor(Color4B color) { color_ = color; }
    Color4B getColor() const { return color_; }
    void draw(const Mat4& transform) override;

private:
    Color4B color_;
};

}  // namespace eng

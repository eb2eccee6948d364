#pragma once
// The scene of the game: numbered render groups drawn in id order (some with
// cameras of their own), a scene camera whose centre is the screen centre,
// culling of group children through the scene's own sweep and prune, and
// picking of the nodes under a screen point.
//
// World coordinates run up and right; under a camera at (cx, cy) the world
// point (x, y) lands at design pixel (x - cx + W / 2, y - cy + H / 2) from the
// bottom-left. The scene's own transform is never applied: its anchor (0.5,
// 0.5) and content size (the design size) are only reported.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "eng/Node.h"
#include "render/RenderTypes.h"
#include "world/ArraySAP.h"

namespace eng {
class LookAtCamera;
}
class CCRenderGroup;

class CCGameScene : public eng::Scene {
public:
    // Autoreleased, with the groups every game scene starts with.
    static CCGameScene* create();
    ~CCGameScene() override;
    const char* ScriptTypeName() const override { return "CCGameScene"; }

    // The group with that id, or null.
    CCRenderGroup* getRenderGroup(int id) const;
    // The group, made when missing (always visible to culling); null for a negative id.
    CCRenderGroup* ensureRenderGroup(int id);
    // Adds node to the group (made when missing) with z-order and tag.
    void addToRenderGroup(eng::Node* node, int id, int z, int tag);
    // Sets the visibility of every group except the one with that id.
    void setGroupVisibleExcept(int id, bool visible);

    // Replaces the scene camera (retained); null or the same camera changes nothing.
    void setCamera(eng::LookAtCamera* camera);
    eng::LookAtCamera* getCamera() const { return camera_; }
    // Pushes the model-view matrix and applies the group's camera, or pops it
    // again; nothing when the group has no camera of its own.
    void beginCustomCamera(int id);
    void endCustomCamera(int id);
    // Loads identity into the model-view matrix and applies camera (or, without
    // one, a look-at from (0, 0, eye distance) at the origin).
    void applyCameraMatrix(eng::LookAtCamera* camera);

    // The world rectangle the scene camera sees; recomputed when the camera
    // changed since it was last computed, so it is right before the first draw too.
    const Rectangle& getVisibleRect();
    // A screen point (design pixels from the top-left) as a world point of the scene camera.
    eng::Vec2 screenToWorld(float x, float y);
    // The same through the camera of group 100; (0, 0) without that group.
    eng::Vec2 screenToUIWorld(float x, float y);
    // A design point (from the bottom-left) as a point of the world drawn by
    // the camera that draws target: the custom camera of the nearest group
    // above it that uses one, else the scene camera.
    eng::Vec2 designToScene(eng::Vec2 point, const eng::Node* target) const override;

    // The nodes under a screen point, front first (see the .cpp for the rules);
    // mask 0 takes every node, else the node's pick mask must share a bit.
    void IntersectQuery(float x, float y, std::vector<eng::Node*>& result, uint32_t mask);
    // The nodes whose boxes overlap a world box, with the same walk, filter and
    // order but no pixel test.
    void IntersectQueryByAABB(const SweepAndPrune::AABB& box, uint32_t mask, std::vector<eng::Node*>& result);

    void addChild(eng::Node* child, int z = 0, int tag = -1) override;
    void onChildRemoved(eng::Node* child) override;
    void visit(const eng::Mat4& parentTransform) override;

    // --- For the groups ---
    // Counts this scene's draws; culled nodes found visible carry the current value.
    unsigned visitSerial() const { return visitSerial_; }
    void registerCulled(eng::Node* node);
    void unregisterCulled(eng::Node* node);
    void unregisterGroup(CCRenderGroup* group);

    // Culled nodes the scene keeps.
    size_t culledNodeCount() const { return culled_.size(); }

private:
    CCGameScene();
    bool init();
    CCRenderGroup* makeGroup(int id, bool sorted, bool culledItself, bool cullChildren, bool ownCamera);
    void registerGroupBox(CCRenderGroup* group);
    void computeVisibleRect(const eng::Mat4& projection, const eng::Mat4& modelView);
    void refreshCulledBoxes();
    void markVisible();
    struct Probe;
    void pick(const Probe& probe, uint32_t mask, std::vector<eng::Node*>& result);

    struct Culled {
        eng::Node* node;
        uint64_t stamp;  // chainTransformStamp when its box was last set; 0: never
    };
    SweepAndPrune::ArraySAP structure_;
    eng::LookAtCamera* camera_ = nullptr;
    uint32_t cameraId_ = SweepAndPrune::kInvalidId;
    unsigned cameraChangesSeen_ = 0;
    eng::LookAtCamera* cameraSeen_ = nullptr;
    Rectangle visible_{0, 0, 16383, 16383};
    float halfWidth_ = 0, halfHeight_ = 0;  // of the projection last drawn with
    unsigned visitSerial_ = 0;
    std::vector<Culled> culled_;
    std::unordered_map<eng::Node*, size_t> culledIndex_;  // node -> its entry in culled_
};

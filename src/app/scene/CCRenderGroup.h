#pragma once
// A numbered layer of the game scene: drawn in id order among its siblings,
// optionally with a camera of its own, its children optionally culled.
#include <vector>

#include "eng/Node.h"

namespace eng {
class LookAtCamera;
}
class CCGameScene;

class CCRenderGroup : public eng::Node {
public:
    // Autoreleased; its id is also its z-order and tag inside the scene.
    static CCRenderGroup* create(int id);
    ~CCRenderGroup() override;
    const char* ScriptTypeName() const override { return "CCRenderGroup"; }

    int getId() const { return id_; }
    // Off: children draw in the order they were added, whatever their z.
    void setSortChildren(bool on) { sortChildren_ = on; }
    bool isSortChildren() const { return sortChildren_; }
    // Whether children added from now on take part in culling.
    void setCullChildren(bool on) { cullChildren_ = on; }
    bool isCullChildren() const { return cullChildren_; }

    // The group's own camera (retained); a null camera is ignored.
    void setCustomCamera(eng::LookAtCamera* camera);
    // On: made on first use at (0, 0, eye distance) looking at the origin.
    // Off: the camera is released.
    void setUseCustomCamera(bool on);
    bool isUseCustomCamera() const { return useCustomCamera_; }
    eng::LookAtCamera* getCustomCamera() const { return camera_; }

    void addChild(eng::Node* child, int z = 0, int tag = -1) override;
    void onChildRemoved(eng::Node* child) override;
    void visit(const eng::Mat4& parentTransform) override;

    // The scene whose culling structure holds the group's children (set by the scene).
    void attachToScene(CCGameScene* scene);
    void detachFromScene();
    CCGameScene* getScene() const { return scene_; }

private:
    explicit CCRenderGroup(int id) : id_(id) {}

    int id_;
    bool sortChildren_ = true;
    bool cullChildren_ = true;
    bool useCustomCamera_ = false;
    eng::LookAtCamera* camera_ = nullptr;
    CCGameScene* scene_ = nullptr;
    std::vector<eng::Node*> added_;  // children in the order they came
};

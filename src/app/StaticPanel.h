#pragma once
// The developer statistics panel ("p" / "cp"), shown on a game scene.
namespace eng {
class Scene;
}

class CCStaticPanel {
public:
    // Whether scene is a game scene, the only kind the panel can sit on.
    static bool IsGameScene(eng::Scene* scene);
    // A panel added to gameScene (which must be a game scene).
    static CCStaticPanel* Create(eng::Scene* gameScene);
    // Removes the panel from its scene.
    virtual ~CCStaticPanel() = default;
    // Redraws the selected mark's samples once a second.
    virtual void Update() = 0;
};

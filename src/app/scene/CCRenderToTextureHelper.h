#pragma once
// Draws a game scene that is not on screen into a texture at a fixed interval.
#include "eng/Ref.h"

namespace eng {
class RenderTexture;
class Texture2D;
}
class CCGameScene;

class CCRenderToTextureHelper : public eng::Ref {
public:
    // Autoreleased, with a render target of width x height; null when the target cannot be made.
    static CCRenderToTextureHelper* create(int width, int height);
    ~CCRenderToTextureHelper() override;
    const char* ScriptTypeName() const override { return "CCRenderToTextureHelper"; }

    // Retains scene (null: none); a running helper stops for the old scene and
    // starts again for the new one.
    void setGameScene(CCGameScene* scene);
    CCGameScene* getGameScene() const { return scene_; }
    // Schedules drawing at the update interval, tells the scene it enters the
    // stage and draws once now. Nothing without a scene or when running.
    void startRender();
    // Unschedules and tells the scene it leaves the stage; nothing when not running.
    void stopRender();
    bool isRendering() const { return rendering_; }
    // Seconds between draws (0: every frame); a running helper reschedules.
    void setUpdateInterval(float seconds);
    float getUpdateInterval() const { return interval_; }
    // One draw of the scene into the target (cleared to opaque black), under the
    // centred projection of the target's size.
    void update(float dt) override;
    // The target's texture, rows bottom-up as GL holds them.
    eng::Texture2D* getTexture2D() const;

private:
    CCRenderToTextureHelper() = default;
    void schedule();
    void unschedule();

    eng::RenderTexture* target_ = nullptr;
    CCGameScene* scene_ = nullptr;
    bool rendering_ = false;
    float interval_ = 0;
};

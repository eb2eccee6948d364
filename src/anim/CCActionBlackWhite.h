#pragma once
// Shows a sprite in grey while it runs; stopping it gives the sprite back what
// it drew with. It never ends by itself; on other nodes it does nothing.
#include "eng/NodeAction.h"
#include "eng/Sprite.h"

class CCActionBlackWhite : public eng::NodeAction {
public:
    static CCActionBlackWhite* create();  // autoreleased
    ~CCActionBlackWhite() override;
    const char* ScriptTypeName() const override { return "CCActionBlackWhite"; }
    const char* getActionType() const { return "CCActionBlackWhite"; }

    void startWithTarget(eng::Node* target) override;
    bool isDone() const override { return false; }
    void stop() override;
    eng::NodeAction* copyWithZone() override;

private:
    CCActionBlackWhite() = default;

    eng::Sprite* sprite_ = nullptr;  // the sprite turned grey, while running
    eng::SpriteShade shade_ = eng::SpriteShade::Normal;
    eng::GLProgram* ownProgram_ = nullptr;  // retained: the sprite's own program, if it had one
};

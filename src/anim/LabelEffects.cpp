#include "anim/LabelEffects.h"

#include "eng/NodeAction.h"

namespace {

// Holds its tag on the label and draws nothing; it never finishes, so the
// label's tag rules (kept, replaced, stopped) work the same for every effect.
class PendingLabelEffect final : public eng::NodeAction {
public:
    static PendingLabelEffect* create() {
        auto* action = new PendingLabelEffect();
        action->autorelease();
        return action;
    }
    const char* ScriptTypeName() const override { return "NodeAction"; }
    bool isDone() const override { return false; }
    eng::NodeAction* copyWithZone() override {
        PendingLabelEffect* copy = create();
        copySettingsTo(copy);
        return copy;
    }
};

}  // namespace

namespace LabelEffects {

eng::NodeAction* CreateShadow(IEffectLabelTarget* label, float width, eng::Color3B colour) {
    return PendingLabelEffect::create();
}

eng::NodeAction* CreateStroke(IEffectLabelTarget* label, float width, eng::Color3B colour, uint8_t opacity) {
    return PendingLabelEffect::create();
}

}  // namespace LabelEffects

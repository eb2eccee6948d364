#pragma once
// The actions that decorate a node rather than move it: besides the engine's
// steps they tell their class name and take the trail's end notice (which the
// others ignore).
#include "eng/NodeAction.h"

class CCEffectAction : public eng::NodeAction {
public:
    // The class name, as scripts know it.
    virtual const char* getActionType() const = 0;
    // Ends a trail once its ghosts have faded; nothing for the other effects.
    virtual void NotifyEndTrail() {}
    const char* ScriptTypeName() const override { return getActionType(); }

protected:
    CCEffectAction() = default;
};

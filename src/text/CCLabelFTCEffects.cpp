// The label's shadow and outline run as actions under their tags, so a new
// setting replaces the running action and disabling stops it.
#include "anim/LabelEffects.h"
#include "eng/NodeAction.h"
#include "text/CCLabelFTC.h"

void CCLabelFTC::restartEffect(int tag, bool shadow) {
    stopActionByTag(tag);
    eng::NodeAction* action = shadow ? LabelEffects::CreateShadow(this, shadow_.size, shadow_.colour)
                                     : LabelEffects::CreateStroke(this, stroke_.size, stroke_.colour, opacity_);
    if (!action) return;
    action->setTag(tag);
    runAction(action);
}

void CCLabelFTC::stopEffect(int tag) {
    stopActionByTag(tag);
}

void CCLabelFTC::startPendingEffects() {
    if (text_.empty()) return;
    if (shadow_.enabled && !getActionByTag(LabelEffects::kShadowActionTag))
        restartEffect(LabelEffects::kShadowActionTag, true);
    if (stroke_.enabled && !getActionByTag(LabelEffects::kStrokeActionTag))
        restartEffect(LabelEffects::kStrokeActionTag, false);
}

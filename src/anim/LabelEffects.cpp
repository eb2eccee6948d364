/*
 * Builds the shadow and outline actions for a label, or null without a label. Both factories share
 * one helper for width and colour, which works because a CCActionShadow converts to
 * CCActionStroke.
 */
#include "anim/LabelEffects.h"

#include "anim/CCActionStroke.h"
#include "anim/IEffectLabelTarget.h"
#include "eng/Node.h"

namespace {

CCActionStroke* Configured(CCActionStroke* action, float width, eng::Color3B colour) {
    action->setStrokeSettings(width, colour);
    return action;
}

}  // namespace

namespace LabelEffects {

eng::NodeAction* CreateShadow(IEffectLabelTarget* label, float width, eng::Color3B colour) {
    if (!label) return nullptr;
    // A cross-cast between unrelated bases: it yields null unless the label's class also derives
    // from eng::Node.
    return Configured(CCActionShadow::create(dynamic_cast<eng::Node*>(label)), width, colour);
}

eng::NodeAction* CreateStroke(IEffectLabelTarget* label, float width, eng::Color3B colour, uint8_t opacity) {
    if (!label) return nullptr;
    CCActionStroke* stroke = Configured(CCActionStroke::create(dynamic_cast<eng::Node*>(label)), width, colour);
    stroke->setOpacity(opacity);
    return stroke;
}

}  // namespace LabelEffects

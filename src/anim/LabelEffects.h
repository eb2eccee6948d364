#pragma once
// The shadow and outline actions of glyph-cache labels, run by the label under
// its own tags so that a new setting replaces the running one.
#include <cstdint>

#include "eng/DrawTypes.h"

class IEffectLabelTarget;
namespace eng {
class NodeAction;
}

namespace LabelEffects {

constexpr int kShadowActionTag = 16448001;
constexpr int kStrokeActionTag = 16448002;

// Autoreleased actions for label to run.
eng::NodeAction* CreateShadow(IEffectLabelTarget* label, float width, eng::Color3B colour);
eng::NodeAction* CreateStroke(IEffectLabelTarget* label, float width, eng::Color3B colour, uint8_t opacity);

}  // namespace LabelEffects

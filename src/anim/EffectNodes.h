#pragma once
// What the effects share about the batch node that draws their copies.
#include <cstdint>

#include "eng/DrawTypes.h"
#include "eng/Geometry.h"

namespace eng {
class Node;
class SpriteBatchNode;
}  // namespace eng

// quad with every vertex moved by offset.
eng::V3F_C4B_T2F_Quad ShiftedQuad(const eng::V3F_C4B_T2F_Quad& quad, eng::Vec2 offset);
// Every vertex colour of quad set to colour.
void TintQuad(eng::V3F_C4B_T2F_Quad* quad, eng::Color4B colour);
// Puts the effect node at the parent's origin with the given content size and
// no transform of its own (as a child it inherits the parent's), under parent
// at z unless it is there already.
void AttachEffectNode(eng::SpriteBatchNode* effect, eng::Node* parent, eng::Size size, int z);
// Takes the effect node off its parent, releases it and forgets it.
void DropEffectNode(eng::SpriteBatchNode** effect);

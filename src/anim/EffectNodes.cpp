/*
 * Helpers for the quads and the batch node of the effects; the callers hold the reference that
 * keeps the node alive while it changes parents.
 */
#include "anim/EffectNodes.h"

#include "eng/SpriteBatchNode.h"

eng::V3F_C4B_T2F_Quad ShiftedQuad(const eng::V3F_C4B_T2F_Quad& quad, eng::Vec2 offset) {
    eng::V3F_C4B_T2F_Quad out = quad;
    // Only x and y move, so each copy shows the same part of the texture.
    for (eng::V3F_C4B_T2F* v : {&out.tl, &out.bl, &out.tr, &out.br}) {
        v->x += offset.x;
        v->y += offset.y;
    }
    return out;
}

void TintQuad(eng::V3F_C4B_T2F_Quad* quad, eng::Color4B colour) {
    for (eng::V3F_C4B_T2F* v : {&quad->tl, &quad->bl, &quad->tr, &quad->br}) {
        v->r = colour.r, v->g = colour.g, v->b = colour.b, v->a = colour.a;
    }
}

void AttachEffectNode(eng::SpriteBatchNode* effect, eng::Node* parent, eng::Size size, int z) {
    effect->setContentSize(size.width, size.height);
    effect->setAnchorPoint(0, 0);
    effect->setPosition(0, 0);
    effect->setScale(1);
    effect->setRotation(0);
    // z counts only when the node is added; for one already here, callers use setZOrder().
    if (effect->getParent() == parent) return;
    if (effect->getParent()) effect->getParent()->removeChild(effect, false);
    parent->addChild(effect, z);
}

void DropEffectNode(eng::SpriteBatchNode** effect) {
    if (!*effect) return;
    // Taken off first, while the caller's reference still keeps the node alive.
    if ((*effect)->getParent()) (*effect)->getParent()->removeChild(*effect, true);
    (*effect)->release();
    *effect = nullptr;
}

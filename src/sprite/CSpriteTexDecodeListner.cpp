/*
 * Passes the result of a decode job, or word that it was dropped, to the owning sprite at most
 * once.
 */
#include "sprite/CSpriteTexDecodeListner.h"

#include "sprite/CCResCsprite.h"

void CSpriteTexDecodeListner::OnDecodeCompleted(std::vector<TextureDecoderResult>& results, bool all_ok) {
    told_ = true;
    CCResCsprite* owner = owner_;
    owner_ = nullptr;
    if (owner) owner->_DecodeCompleted(job_, results, all_ok);
}

void CSpriteTexDecodeListner::Free() {
    CCResCsprite* owner = told_ ? nullptr : owner_;
    // Copied beforehand, since no member may be read after delete this.
    const uint32_t job = job_;
    delete this;
    // Dropped undelivered: the sprite must not wait for it.
    if (owner) owner->_DecodeDropped(job);
}

#pragma once
// The engine's cache of GL state: program, texture bindings, blend function,
// buffer bindings and enabled vertex attributes. Every drawing path, the
// engine's own drawers (layers, sprites, batches, render textures and any
// added later) and the render queue's, changes these through here, so the cache
// never disagrees with GL; a drawer that must call GL for one of them itself
// calls invalidate() afterwards. A new GL context (GLView::contextSerial)
// empties it.
#include <cstdint>

#include "eng/DrawTypes.h"

namespace eng {

class GLStateCache {
public:
    static constexpr int kMaxTextureUnits = 16;

    // glUseProgram when program differs from the one in use.
    static void useProgram(unsigned program);
    // Forgets program if it is the one in use (it is being deleted).
    static void forgetProgram(unsigned program);
    static unsigned currentProgram();

    // Makes unit the active texture unit.
    static void activeTexture(unsigned unit);
    // Binds texture to GL_TEXTURE_2D of unit when it is not bound there already.
    static void bindTexture2DN(unsigned unit, unsigned texture);
    // Deletes texture and forgets it on every unit.
    static void deleteTexture(unsigned texture);
    static unsigned boundTexture(unsigned unit);

    // glBlendFunc on a change; (GL_ONE, GL_ZERO) switches blending off.
    static void blendFunc(uint32_t src, uint32_t dst);
    static BlendFunc currentBlendFunc();

    // glBindBuffer on a change, for GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER
    // (other targets always reach GL).
    static void bindBuffer(unsigned target, unsigned buffer);
    // Deletes buffer and forgets it where it was bound.
    static void deleteBuffer(unsigned buffer);
    static unsigned boundBuffer(unsigned target);

    // Enables exactly the attributes whose bits are set in mask (attributes 0-7).
    static void enableVertexAttribs(uint32_t mask);
    // Enables or disables one attribute.
    static void setVertexAttribEnabled(unsigned index, bool enabled);

    // Forgets everything, so the next call of each kind reaches GL.
    static void invalidate();
};

}  // namespace eng

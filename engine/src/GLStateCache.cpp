// The engine's GL state cache. Values are tied to the context they were set in:
// a new context reuses object names, so a stale cache would skip real changes.
#include "eng/GLStateCache.h"

#include <GLES2/gl2.h>

#include "eng/GLView.h"

namespace eng {
namespace {

// Marks a value not known yet. 0 would not do, as it is a real binding: a first bind of 0 must
// still reach GL.
constexpr unsigned kUnknown = ~0u;
// Attributes past the first 8 are used by nothing here.
constexpr unsigned kTrackedAttribs = 8;

struct State {
    // Contexts count up from 1, so the first Current call finds a mismatch and resets, which also
    // fills textures, a member without an initialiser.
    uint64_t contextSerial = ~0ull;
    unsigned program = kUnknown;
    unsigned activeUnit = kUnknown;
    unsigned textures[GLStateCache::kMaxTextureUnits];
    BlendFunc blend{kUnknown, kUnknown};
    bool blendKnown = false;
    unsigned arrayBuffer = kUnknown;
    unsigned elementBuffer = kUnknown;
    uint32_t attribs = 0;       // enabled attributes, where known
    uint32_t attribsKnown = 0;  // attributes whose state is known

    void reset() {
        program = kUnknown;
        activeUnit = kUnknown;
        for (unsigned& texture : textures) texture = kUnknown;
        blendKnown = false;
        arrayBuffer = kUnknown;
        elementBuffer = kUnknown;
        attribsKnown = 0;
        attribs = 0;
    }
};

// One State serves all contexts. A change of serial drops it whole, also on the way back to an
// earlier context, so switching views costs some repeated GL calls.
State& Current() {
    static State state;
    const uint64_t serial = GLView::contextSerial();
    if (state.contextSerial != serial) {
        state.reset();
        state.contextSerial = serial;
    }
    return state;
}

}  // namespace

void GLStateCache::useProgram(unsigned program) {
    State& state = Current();
    if (state.program == program) return;
    state.program = program;
    glUseProgram(program);
}

// For a program about to be deleted. If 3 were deleted while still noted here and GL gave 3 to the
// next program, useProgram(3) would skip glUseProgram.
void GLStateCache::forgetProgram(unsigned program) {
    State& state = Current();
    if (state.program == program) state.program = kUnknown;
}

unsigned GLStateCache::currentProgram() {
    const unsigned program = Current().program;
    return program == kUnknown ? 0 : program;
}

void GLStateCache::activeTexture(unsigned unit) {
    State& state = Current();
    if (state.activeUnit == unit) return;
    state.activeUnit = unit;
    glActiveTexture(GL_TEXTURE0 + unit);
}

void GLStateCache::bindTexture2DN(unsigned unit, unsigned texture) {
    State& state = Current();
    // A hit returns without touching the active unit, which may be another one than unit. Units
    // past the table are bound each time.
    if (unit < kMaxTextureUnits && state.textures[unit] == texture) return;
    activeTexture(unit);
    if (unit < kMaxTextureUnits) state.textures[unit] = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

void GLStateCache::deleteTexture(unsigned texture) {
    if (texture == 0) return;
    State& state = Current();
    // A texture can be bound to several units, so the whole table is searched; unknown entries
    // make the next bind on those units go to GL.
    for (unsigned& bound : state.textures) {
        if (bound == texture) bound = kUnknown;
    }
    glDeleteTextures(1, &texture);
}

unsigned GLStateCache::boundTexture(unsigned unit) {
    if (unit >= kMaxTextureUnits) return 0;
    const unsigned texture = Current().textures[unit];
    return texture == kUnknown ? 0 : texture;
}

void GLStateCache::blendFunc(uint32_t src, uint32_t dst) {
    State& state = Current();
    if (state.blendKnown && state.blend.src == src && state.blend.dst == dst) return;
    state.blendKnown = true;
    state.blend = BlendFunc{src, dst};
    // One and zero copy the source over the target, the same as no blending. The factors are not
    // sent then; the next other pair sends its own.
    if (src == GL_ONE && dst == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(src, dst);
    }
}

BlendFunc GLStateCache::currentBlendFunc() {
    const State& state = Current();
    return state.blendKnown ? state.blend : BlendFunc{GL_ONE, GL_ZERO};
}

namespace {

// Null means a target without a slot, which bindBuffer passes to GL each time and boundBuffer
// reports as 0.
unsigned* BufferSlot(State& state, unsigned target) {
    if (target == GL_ARRAY_BUFFER) return &state.arrayBuffer;
    if (target == GL_ELEMENT_ARRAY_BUFFER) return &state.elementBuffer;
    return nullptr;
}

}  // namespace

void GLStateCache::bindBuffer(unsigned target, unsigned buffer) {
    unsigned* slot = BufferSlot(Current(), target);
    if (slot && *slot == buffer) return;
    if (slot) *slot = buffer;
    glBindBuffer(target, buffer);
}

void GLStateCache::deleteBuffer(unsigned buffer) {
    if (buffer == 0) return;
    State& state = Current();
    // GL unbinds a deleted buffer: the binding becomes 0.
    if (state.arrayBuffer == buffer) state.arrayBuffer = 0;
    if (state.elementBuffer == buffer) state.elementBuffer = 0;
    glDeleteBuffers(1, &buffer);
}

unsigned GLStateCache::boundBuffer(unsigned target) {
    unsigned* slot = BufferSlot(Current(), target);
    return slot && *slot != kUnknown ? *slot : 0;
}

void GLStateCache::enableVertexAttribs(uint32_t mask) {
    // Mask 5 (binary 101) enables attributes 0 and 2 and disables 1 and 3 to 7.
    for (unsigned index = 0; index < kTrackedAttribs; ++index) setVertexAttribEnabled(index, (mask >> index) & 1u);
}

void GLStateCache::setVertexAttribEnabled(unsigned index, bool enabled) {
    if (index >= kTrackedAttribs) return;
    State& state = Current();
    const uint32_t bit = 1u << index;
    // A bit in attribs counts only if its attribsKnown bit is set; otherwise the GL call is made
    // whatever attribs says.
    if ((state.attribsKnown & bit) && ((state.attribs & bit) != 0) == enabled) return;
    if (enabled) glEnableVertexAttribArray(index);
    else glDisableVertexAttribArray(index);
    state.attribsKnown |= bit;
    state.attribs = enabled ? (state.attribs | bit) : (state.attribs & ~bit);
}

void GLStateCache::invalidate() {
    // Needed after GL calls that went round this cache: the next setting of each value then
    // reaches GL again.
    Current().reset();
}

}  // namespace eng

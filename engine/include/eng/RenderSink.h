#pragma once
// Where the engine's textured nodes send what they draw. The system installs
// its render queue here; the queue batches the quads and draws them when it is
// flushed. Without a sink nothing textured is drawn.
#include "eng/DrawTypes.h"

namespace eng {

class GLProgram;
class Texture2D;

// Quads already in clip space, with the render state they share. The sink reads
// it when it is queued and keeps pointers into it (the texture slot) until its
// next flush, so it lives in the node that queued it.
struct QuadDraw {
    const V3F_C4B_T2F_Quad* quads = nullptr;
    int quadCount = 0;
    Texture2D* texture = nullptr;
    GLProgram* program = nullptr;
    BlendFunc blend;
    // Uniforms set before the quads are drawn: up to two floats and one colour
    // (names must outlive the next flush; string literals do). A draw that sets
    // any is queued as one object, its quads drawn together.
    int floatUniformCount = 0;
    const char* floatUniformNames[2] = {nullptr, nullptr};
    float floatUniformValues[2] = {0, 0};
    const char* colorUniformName = nullptr;  // none when null
    float colorUniform[4] = {1, 1, 1, 1};

    bool hasUniforms() const { return floatUniformCount > 0 || colorUniformName != nullptr; }
};

class RenderSink {
public:
    virtual ~RenderSink() = default;
    virtual void queueQuads(const QuadDraw* draw) = 0;
    // Draws what is pending now (before a draw of its own, a target switch).
    virtual void flush() = 0;
    // The frame's last flush, after the scene was visited.
    virtual void endFrame() = 0;
    // Clipping: what is drawn until the matching pop shows only inside rect
    // (design points from the bottom-left), cut by the clips around it. A pop
    // draws what is pending first.
    virtual void pushClip(const Rect& rect) {}
    virtual void popClip() {}
    // Before a node draws by itself (not through the sink): puts the current
    // clip on the GL state. False when the clip shows nothing.
    virtual bool applyClipForImmediateDraw() { return true; }

    static RenderSink* current();
    static void set(RenderSink* sink);
};

// Puts pending queued work on the current target; nothing without a sink.
void FlushPendingDraws();

}  // namespace eng

/*
 * Routes the engine's textured quads, flushes and clips into the render queue, and its design
 * mapping into the render context. The engine calls the installed sink, which wraps quads in one
 * reused object and hands them to the queue. Clips go on the queue's scissor stack; a draw that
 * bypasses the queue has to apply the current clip itself.
 */
#include "render/RenderPath.h"

#include "eng/GLView.h"
#include "eng/RenderSink.h"
#include "render/QuadRenderObject.h"
#include "render/RenderContext.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"

namespace {

class RenderQueueSink final : public eng::RenderSink {
public:
    void queueQuads(const eng::QuadDraw* draw) override {
        if (!draw) return;
        RenderQueue* queue = RenderQueue::Instance();
        if (draw->hasUniforms()) {
            // Objects with uniforms never merge: the quads go as one object.
            if (draw->quadCount <= 0) return;
            object_.select(draw, 0, draw->quadCount);
            queue->queueRenderObject(&object_);
            return;
        }
        for (int i = 0; i < draw->quadCount; ++i) {
            // Quads go in one at a time and the queue joins those with equal state. The object is
            // pointed at the next quad only after the queue has copied this one's vertices.
            object_.select(draw, i);
            queue->queueRenderObject(&object_);
        }
    }
    void flush() override { RenderQueue::Instance()->flushTasks(); }
    void endFrame() override { RenderQueue::Instance()->endFrame(); }
    void pushClip(const eng::Rect& rect) override {
        RenderQueue::Instance()->pushScissorRect(Rectangle{rect.x, rect.y, rect.width, rect.height});
    }
    void popClip() override {
        RenderQueue* queue = RenderQueue::Instance();
        // What was queued under the clip is flushed while that clip is still on the stack.
        queue->flushTasks();
        queue->popScissorRect();
    }
    bool applyClipForImmediateDraw() override {
        bool empty = false;
        const Rectangle* clip = RenderQueue::Instance()->currentScissorRect(&empty);
        // False means the clip has no area; the GL scissor is then left as it was.
        if (empty) return false;
        RenderContext::Instance()->setScissor(clip);
        return true;
    }

private:
    QuadRenderObject object_;
};

void FollowDesignMapping(const eng::GLView& view) {
    const eng::Rect viewport = view.getViewportRect();
    RenderContext::Instance()->setDesignMapping(view.getScaleX(), view.getScaleY(),
                                                Rectangle{viewport.x, viewport.y, viewport.width, viewport.height}, 1);
}

// Installed when the library loads, before any scene is drawn.
const bool g_installed = (InstallRenderPath(), true);

}  // namespace

void InstallRenderPath() {
    static RenderQueueSink sink;
    eng::RenderSink::set(&sink);
    ShaderRegistry::install();
    eng::GLView::setDesignListener(&FollowDesignMapping);
}

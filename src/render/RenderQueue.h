#pragma once
// The process-wide render queue. Sprites, particle buffers and meshes hand it
// render objects; it copies their vertices into shared buffers grouped by vertex
// size and shape, merges consecutive objects with equal render state into one
// draw, and draws everything when flushed. It never reorders. GL thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/RenderObject.h"
#include "render/RenderTypes.h"
#include "render/VertexGroup.h"

class RenderContext;

class RenderQueue {
public:
    static constexpr int kMaxGroupVertices = 32767;
    static constexpr int kMaxGroupIndices = 65535;
    static constexpr int kVertexSizeSlots = 32;        // vertex sizes 0, 4, ... 124 bytes
    static constexpr int kStaticShapes = 2048;         // 1-64 vertices x 1-32 primitives
    static constexpr int kMaxStaticVertices = 64;
    static constexpr int kMaxStaticPrimitives = 32;

    // Created on first use with RenderContext::Instance().
    static RenderQueue* Instance();
    explicit RenderQueue(RenderContext* context);
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // Takes the object for drawing at the next flush (not owned). Objects
    // without texture, shader, vertices or primitives are not queued; an object
    // beyond one buffer (more than 32,767 vertices or 65,535 indices) or with a
    // vertex size that is 0, not a multiple of 4 or 128 and more is refused
    // with a level-1 line.
    void queueRenderObject(RenderObject* object);
    // Called for every object the queue takes, after its describe and before
    // its vertices are copied; an empty function removes it. For tests.
    using QueueObserver = std::function<void(RenderObject&, const RenderObjectState&)>;
    void setQueueObserver(QueueObserver observer) { observer_ = std::move(observer); }
    // Draws everything queued in order and starts empty; the scissor stack stays.
    void flushTasks();
    // The frame's last flush: closes the frame's statistics.
    void endFrame();

    // Pushes r cut to the top of the stack. A cut without area, or a rectangle
    // without area pushed on an empty stack, is an empty clip: objects queued
    // under it are dropped.
    void pushScissorRect(const Rectangle& rect);
    // Pops; on an empty stack a logged no-op.
    void popScissorRect();
    bool isUsingScissorRect() const { return !stack_.empty(); }
    // The clip on top of the stack: null without one; *empty tells a clip that shows nothing.
    const Rectangle* currentScissorRect(bool* empty) const;

    // Switches contexts: pending tasks are dropped and every group gives up its
    // GPU buffers and built indices.
    void setRenderContext(RenderContext* context);
    RenderContext* renderContext() const { return context_; }
    // After the GL context was lost: GPU buffers are forgotten (not deleted) and
    // every group uploads its indices again.
    void invalidateResources();

    // Counts a draw made directly with GL (terrain chunks, blenders) in the frame's statistics.
    void countDirectDraw() { ++frame_.drawCalls; }
    // Counters of the last frame closed by endFrame, and of the frame so far.
    const RenderStats& lastFrameStats() const { return lastFrame_; }
    const RenderStats& frameStats() const { return frame_; }
    size_t pendingTasks() const { return tasks_.size(); }

private:
    static constexpr int kGroupsPerBlock = 32;  // groups are made this many at a time

    struct ClipRect {
        Rectangle rect;
        bool empty = false;
    };

    // The static group of a shape, made on first use.
    VertexGroup* staticGroup(int vertexSize, int vertices, int primitives) {
        VertexGroup* const* table = staticTable_[vertexSize / 4].get();
        VertexGroup* group = table ? table[(vertices - 1) * kMaxStaticPrimitives + (primitives - 1)] : nullptr;
        return group ? group : makeStaticGroup(vertexSize, vertices, primitives);
    }
    VertexGroup* makeStaticGroup(int vertexSize, int vertices, int primitives);
    VertexGroup* dynamicGroup(int vertexSize);
    VertexGroup* newGroup(int vertexSize, bool isStatic);
    RenderTask* takeTask();
    bool continuesRun(const RenderObjectState& object) const;
    void appendGeometry(VertexGroup* group, RenderTask* task, const RenderObjectState& object, int indexCount);
    void commit();
    void drawTasks();
    void recycle();
    void dropPending();
    template <class F>
    void forEachGroup(F&& f);

    RenderContext* context_;
    uint64_t generation_ = ~0ull;
    std::unique_ptr<VertexGroup*[]> staticTable_[kVertexSizeSlots];
    std::vector<VertexGroup*> activeStatic_[kVertexSizeSlots];
    VertexGroup* dynamic_[kVertexSizeSlots] = {};
    std::vector<std::unique_ptr<VertexGroup[]>> groupBlocks_;
    int groupsLeftInBlock_ = 0;
    std::vector<std::unique_ptr<RenderTask[]>> taskBlocks_;
    std::vector<RenderTask*> freeTasks_;
    std::vector<RenderTask*> tasks_;
    RenderTask* lastTask_ = nullptr;
    // The last object queued, when the next one may join its draw on a few compares.
    RenderObjectState runKey_{};
    bool runKeyValid_ = false;
    int runScissor_ = -1;
    std::vector<ClipRect> rects_;
    std::vector<int> stack_;
    RenderStats frame_, lastFrame_;
    bool flushing_ = false;
    QueueObserver observer_;
};

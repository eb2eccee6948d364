// Flushing: upload what the frame queued, draw the tasks in order changing only
// what differs from the task before, then start empty.
#include <algorithm>

#include "render/RenderContext.h"
#include "render/RenderQueue.h"

// Visits the groups handed out so far. Blocks before the last are full; in the last,
// groupsLeftInBlock_ entries at the end are still unused. With 40 groups there are two blocks and
// 24 left over, so the second block yields 32 - 24 = 8.
template <class F>
void RenderQueue::forEachGroup(F&& f) {
    for (auto& block : groupBlocks_) {
        const bool last = block == groupBlocks_.back();
        const int used = last ? kGroupsPerBlock - groupsLeftInBlock_ : kGroupsPerBlock;
        for (int i = 0; i < used; ++i) f(block[i]);
    }
}

// Sends the CPU copies of the groups used since the last flush to their GPU buffers. It has to run
// before drawTasks, which binds gpuVertices and gpuIndices without checking them.
void RenderQueue::commit() {
    RenderContext& context = *context_;
    auto upload = [&context](VertexGroup& group) {
        // A buffer object can outlive its GL resource, since invalidateResources disposes the
        // resource and keeps the object; both cases lead to a new buffer. It is made at the group
        // limit, so later uploads fit without growing it.
        if (!group.gpuVertices || !group.gpuVertices->hasResource()) {
            group.gpuVertices = context.createVertexBuffer(kMaxGroupVertices, group.vertexSize);
        }
        if (!group.gpuIndices || !group.gpuIndices->hasResource()) {
            group.gpuIndices = context.createIndexBuffer(kMaxGroupIndices);
            // A new index buffer holds nothing, so the indices must go up even when the CPU copy
            // has not changed.
            group.indicesChanged = true;
        }
        context.uploadVertexData(group.gpuVertices.get(), group.vertexBytes.data(), group.verticesThisFrame);
        // Static groups upload every index they built, so later frames can reuse them.
        if (group.indicesChanged) {
            context.uploadIndexData(group.gpuIndices.get(), group.indices.data(),
                                    group.isStatic ? group.indicesBuilt : group.indicesThisFrame);
        }
    };
    for (int slot = 0; slot < kVertexSizeSlots; ++slot) {
        for (VertexGroup* group : activeStatic_[slot]) upload(*group);
        // A dynamic group stays in its slot between flushes, so its vertex count tells whether it
        // was used; static groups are listed only while active.
        if (dynamic_[slot] && dynamic_[slot]->verticesThisFrame > 0) upload(*dynamic_[slot]);
    }
}

// Draws the tasks in queue order while tracking scissor, textures and blend locally, so that a
// value equal to the previous task's is not set again. The tracking starts from nothing on each
// flush because other code may have changed the state in between.
void RenderQueue::drawTasks() {
    RenderContext& context = *context_;
    context.ResetContext();
    eng::Texture2D* bound[RenderObject::kMaxTextures] = {};
    int boundCount = 0;  // units past this one are not known to hold anything
    // -1 already means no clip, so -2 differs from every index a task carries and the first task
    // sets its scissor.
    int scissor = -2;    // none known yet
    const RenderTask* previous = nullptr;
    for (const RenderTask* task : tasks_) {
        if (task->scissorIndex != scissor) {
            scissor = task->scissorIndex;
            context.setScissor(scissor < 0 ? nullptr : &rects_[scissor].rect);
        }
        // The identity matrix is set only when setShader returns true.
        if (context.setShader(task->shader)) context.setIdentityMatrixUniform(task->shader);
        if (task->hasColorUniform) context.setColorUniform(task->colorKey, task->color);
        for (int i = 0; i < task->floatUniformCount; ++i) {
            context.setFloatUniform(task->floatKeys[i], task->floatValues[i]);
        }
        context.setTextureFilter(task->smoothing ? 1 : 0, task->smoothing ? 1 : 0);
        for (int unit = 0; unit < task->textureCount; ++unit) {
            eng::Texture2D* texture = task->textures[unit];
            if (unit >= boundCount || bound[unit] != texture) {
                context.setTextureAt(unit, texture);
                bound[unit] = texture;
            }
            // Wrap modes belong to each texture: every unit of the task is checked.
            context.applyTextureAddress(unit, texture, task->address);
        }
        // Clears units the previous tasks used and this one does not. After a task with two
        // textures, a task with one sets unit 1 to null; boundCount stays 2, so a later
        // two-texture task finds null in bound[1] and binds again.
        for (int unit = task->textureCount; unit < boundCount; ++unit) {
            context.setTextureAt(unit, nullptr);
            bound[unit] = nullptr;
        }
        boundCount = std::max(boundCount, task->textureCount);
        if (!previous || !(previous->blend == task->blend)) context.setBlendMode(task->blend.src, task->blend.dst);
        VertexGroup* group = task->group;
        context.setVertexBuffer(group->gpuVertices.get(), task->description);
        context.bindIndexBuffer(group->gpuIndices.get());
        context.drawPrimitives(task->primitiveMode, task->firstIndex, task->primitiveCount);
        frame_.primitives += task->primitiveCount;
        previous = task;
    }
    context.setDefaultVertexBuffer();
    context.setScissor(nullptr);
    // The engine draws with its own programs between flushes.
    context.setShader(nullptr);
}

// Empties the queue after a flush but keeps task objects, groups and GPU buffers for reuse. The
// run key is invalidated with the tasks, because the next object has no earlier task to join.
void RenderQueue::recycle() {
    for (RenderTask* task : tasks_) freeTasks_.push_back(task);
    tasks_.clear();
    lastTask_ = nullptr;
    runKeyValid_ = false;
    for (int slot = 0; slot < kVertexSizeSlots; ++slot) {
        for (VertexGroup* group : activeStatic_[slot]) {
            group->verticesThisFrame = 0;
            group->indicesThisFrame = 0;
            group->indicesChanged = false;
            group->active = false;
        }
        activeStatic_[slot].clear();
        if (VertexGroup* group = dynamic_[slot]) {
            group->verticesThisFrame = 0;
            group->indicesThisFrame = 0;
            // Dynamic indices start over after each flush. The static loop above leaves
            // indicesBuilt alone, so those indices remain usable.
            group->indicesBuilt = 0;
            group->indicesChanged = false;
        }
    }
    // The clips still pushed go on: their rectangles open the new list.
    std::vector<ClipRect> kept;
    kept.reserve(stack_.size());
    // Renumbers the stack to match the shortened list. A stack of {0, 2} over four rectangles
    // keeps rectangles 0 and 2 and becomes {0, 1}. This is possible only because no task holds a
    // scissorIndex any more.
    for (int& index : stack_) {
        kept.push_back(rects_[index]);
        index = static_cast<int>(kept.size()) - 1;
    }
    rects_.swap(kept);
}

void RenderQueue::flushTasks() {
    // A flush requested from within a flush returns at once, so the task list is not changed while
    // it is being drawn.
    if (flushing_) return;
    flushing_ = true;
    RenderContext& context = *context_;
    const uint64_t generation = context.generation();
    if (generation != generation_) {
        // Buffers of another back end or a lost GL context are gone.
        if (generation_ != ~0ull) invalidateResources();
        generation_ = generation;
    }
    if (!tasks_.empty()) {
        // The context's counters keep running, so the frame gets the differences: 100 draws before
        // and 112 after add 12. Several flushes add up until endFrame.
        const int64_t calls = context.glCalls(), changes = context.stateChanges(), binds = context.binds();
        const int64_t draws = context.drawCalls();
        commit();
        drawTasks();
        frame_.tasks += static_cast<int>(tasks_.size());
        frame_.drawCalls += static_cast<int>(context.drawCalls() - draws);
        frame_.glCalls += static_cast<int>(context.glCalls() - calls);
        frame_.stateChanges += static_cast<int>(context.stateChanges() - changes);
        frame_.binds += static_cast<int>(context.binds() - binds);
    }
    // Runs even without tasks, so rectangles pushed and popped with nothing drawn do not pile up.
    recycle();
    flushing_ = false;
}

void RenderQueue::endFrame() {
    // Flushing first puts the remaining tasks into the frame being closed rather than the next
    // one.
    flushTasks();
    lastFrame_ = frame_;
    frame_ = RenderStats{};
}

void RenderQueue::invalidateResources() {
    forEachGroup([](VertexGroup& group) {
        if (group.gpuVertices) group.gpuVertices->disposeResource();
        if (group.gpuIndices) group.gpuIndices->disposeResource();
        group.indicesChanged = true;
    });
}

// Unlike recycle, this leaves the clip list and the stack as they are and does not touch
// indicesBuilt; setRenderContext clears that itself.
void RenderQueue::dropPending() {
    // Nothing queued is drawn; the frame's vertex and index counts start again.
    for (RenderTask* task : tasks_) freeTasks_.push_back(task);
    tasks_.clear();
    lastTask_ = nullptr;
    runKeyValid_ = false;
    for (int slot = 0; slot < kVertexSizeSlots; ++slot) {
        for (VertexGroup* group : activeStatic_[slot]) group->active = false;
        activeStatic_[slot].clear();
    }
    forEachGroup([](VertexGroup& group) {
        group.verticesThisFrame = 0;
        group.indicesThisFrame = 0;
    });
}

// Null or the current context changes nothing. The order matters: pending tasks point at groups
// whose buffers are about to go, and those buffers must be deleted through the old context before
// context_ is replaced.
void RenderQueue::setRenderContext(RenderContext* context) {
    if (!context || context == context_) return;
    dropPending();
    forEachGroup([this](VertexGroup& group) {
        context_->deleteBuffer(group.gpuVertices.get());
        context_->deleteBuffer(group.gpuIndices.get());
        group.gpuVertices.reset();
        group.gpuIndices.reset();
        group.indicesBuilt = 0;
        group.indicesChanged = false;
    });
    context_ = context;
    // The old buffers are already gone, so the next flush just records the new context's
    // generation.
    generation_ = ~0ull;
}

// Queueing: where an object's vertices and indices go and whether it joins the
// draw before it.
#include "render/RenderQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "diag/Log.h"
#include "render/RenderContext.h"

namespace {

constexpr int kTasksPerBlock = 256;
constexpr size_t kVertexGrowth = 256 * 1024;
constexpr size_t kVertexBlock = 8 * 1024;
constexpr size_t kIndexGrowth = 32767;
constexpr size_t kIndexBlock = 2048;

// Triangles 0-1-2 and 3-2-1, which share the edge between vertices 1 and 2.
const uint16_t kQuadPattern[6] = {0, 1, 2, 3, 2, 1};

void CopyKey(char (&to)[RenderTask::kKeyLength], const char* from) {
    // A null key becomes an empty one and a long key is cut. strncpy writes no terminator when the
    // source fills the space, hence the line below.
    std::strncpy(to, from ? from : "", RenderTask::kKeyLength - 1);
    to[RenderTask::kKeyLength - 1] = '\0';
}

bool SameTextures(const RenderTask& task, eng::Texture2D* const* textures, int count) {
    // Compares pointers only and does not know the task's own count, so the caller checks first
    // that both counts are equal.
    for (int i = 0; i < count; ++i) {
        if (task.textures[i] != textures[i]) return false;
    }
    return true;
}

// Indices appended for an object: its own, or the standard pattern, each
// moved past the vertices already in the group.
void AppendIndices(uint16_t* to, const uint16_t* own, int count, int mode, int base) {
    if (own) {
        for (int i = 0; i < count; ++i) to[i] = static_cast<uint16_t>(own[i] + base);
    } else if (mode == kPrimitiveQuadList) {
        // Every six indices move on by four vertices. With a base of 8, index 7 is pattern entry 1
        // of the second quad: 1 + 4 + 8 = 13.
        for (int i = 0; i < count; ++i) to[i] = static_cast<uint16_t>(kQuadPattern[i % 6] + (i / 6) * 4 + base);
    } else {
        for (int i = 0; i < count; ++i) to[i] = static_cast<uint16_t>(i + base);
    }
}

}  // namespace

RenderQueue* RenderQueue::Instance() {
    static RenderQueue* queue = new RenderQueue(RenderContext::Instance());
    return queue;
}

RenderQueue::RenderQueue(RenderContext* context) : context_(context) {
    for (auto& list : activeStatic_) list.reserve(64);
    tasks_.reserve(kTasksPerBlock);
}

RenderQueue::~RenderQueue() = default;

VertexGroup* RenderQueue::newGroup(int vertexSize, bool isStatic) {
    if (groupsLeftInBlock_ == 0) {
        VertexGroup* block = new (std::nothrow) VertexGroup[kGroupsPerBlock];
        if (!block) return nullptr;
        groupBlocks_.emplace_back(block);
        groupsLeftInBlock_ = kGroupsPerBlock;
    }
    // The old count is used before it drops, so a fresh block hands out element 0, then 1, and so
    // on. Groups stay at their address when more blocks are added, which the tables and tasks
    // holding pointers to them need.
    VertexGroup* group = &groupBlocks_.back()[kGroupsPerBlock - groupsLeftInBlock_--];
    group->vertexSize = vertexSize;
    group->isStatic = isStatic;
    return group;
}

VertexGroup* RenderQueue::makeStaticGroup(int vertexSize, int vertices, int primitives) {
    std::unique_ptr<VertexGroup*[]>& table = staticTable_[vertexSize / 4];
    // The parentheses zero the table, so null means that the shape has no group yet.
    if (!table) table.reset(new VertexGroup*[kStaticShapes]());
    // One row per vertex count, one column per primitive count, both counted from 1. Four vertices
    // and one primitive land at 3 * kMaxStaticPrimitives. The caller must keep both within the
    // static limits.
    VertexGroup*& group = table[(vertices - 1) * kMaxStaticPrimitives + (primitives - 1)];
    if (!group) group = newGroup(vertexSize, true);
    return group;
}

VertexGroup* RenderQueue::dynamicGroup(int vertexSize) {
    // One group serves all shapes of a vertex size. If the allocation fails the entry stays null,
    // and the next call tries again.
    VertexGroup*& group = dynamic_[vertexSize / 4];
    if (!group) group = newGroup(vertexSize, false);
    return group;
}

RenderTask* RenderQueue::takeTask() {
    if (freeTasks_.empty()) {
        RenderTask* block = new (std::nothrow) RenderTask[kTasksPerBlock];
        if (!block) return nullptr;
        taskBlocks_.emplace_back(block);
        // Pushed in reverse, so that tasks are taken from the back in memory order, block[0]
        // first.
        for (int i = kTasksPerBlock - 1; i >= 0; --i) freeTasks_.push_back(&block[i]);
    }
    RenderTask* task = freeTasks_.back();
    freeTasks_.pop_back();
    return task;
}

// Copies an object's geometry into a vertex group and either extends the last task or starts a new
// one. A short path handles an object that repeats the state of the one before; the rest are
// checked in full. Objects with nothing to draw are dropped without a message, those that break a
// limit with one.
void RenderQueue::queueRenderObject(RenderObject* object) {
    if (!object) return;
    RenderObjectState o;
    object->describe(&o);
    if (runKeyValid_ && lastTask_ && continuesRun(o)) {
        // Same state as the object before: it joins the same draw if its group has room.
        VertexGroup* group = lastTask_->group;
        // A run holds only quad lists, hence six indices per primitive. When the group is full the
        // object falls through to the full path, which flushes.
        if (group->verticesThisFrame + o.vertexCount <= kMaxGroupVertices &&
            group->indicesThisFrame + o.primitiveCount * 6 <= kMaxGroupIndices) {
            ++lastTask_->objectCount;
            if (observer_) [[unlikely]]
                observer_(*object, o);
            appendGeometry(group, lastTask_, o, o.primitiveCount * 6);
            return;
        }
    }
    if (!o.textureList || o.numTextures <= 0 || !o.shader || !o.textureList[0] || o.primitiveCount <= 0 ||
        o.vertexCount <= 0 || !o.vertexData) [[unlikely]]
        return;
    // The group tables are indexed by vertex size / 4, so the size must be a multiple of 4 below
    // 128.
    if (o.numTextures > RenderObject::kMaxTextures || o.vertexSize <= 0 || o.vertexSize % 4 != 0 ||
        o.vertexSize >= 128) [[unlikely]] {
        CCLog(1, "RenderQueue::queueRenderObject refused: vertex size %d, %d textures", o.vertexSize, o.numTextures);
        return;
    }
    const int mode = o.primitiveMode;
    if (mode != kPrimitiveQuadList && mode != kPrimitiveTriangleStrip && mode != kPrimitiveTriangleFan) return;
    const int vertices = o.vertexCount, primitives = o.primitiveCount, vertexSize = o.vertexSize;
    const int indexCount = mode == kPrimitiveQuadList ? primitives * 6 : vertices;
    if (vertices > kMaxGroupVertices || indexCount > kMaxGroupIndices) [[unlikely]] {
        // Flushing cannot make room for it, and 16-bit indices would wrap.
        CCLog(1, "RenderQueue::queueRenderObject refused: %d vertices and %d indices do not fit one buffer",
              vertices, indexCount);
        return;
    }

    // The object's own clip, or the scissor stack's.
    const Rectangle* ownClip = o.scissorRect;
    // RenderContext::setScissor takes a rectangle without area as "no scissor", which would show
    // the object unclipped, so it is dropped here.
    if (ownClip && (ownClip->width <= 0 || ownClip->height <= 0)) return;
    if (!ownClip && !stack_.empty() && rects_[stack_.back()].empty) return;
    if (observer_) [[unlikely]]
        observer_(*object, o);

    // Static groups hold objects of one exact shape, which is what lets them keep their indices
    // between frames. Larger shapes have no place in the table and go to the dynamic group.
    const bool dynamic = o.dynamicMode || primitives > kMaxStaticPrimitives || vertices > kMaxStaticVertices;
    VertexGroup* group = dynamic ? dynamicGroup(vertexSize) : staticGroup(vertexSize, vertices, primitives);
    if (!group) {
        CCLog(4, "RenderQueue::queueRenderObject.Alloc Failed!!!!!");
        return;
    }
    if (group->verticesThisFrame + vertices > kMaxGroupVertices ||
        group->indicesThisFrame + indexCount > kMaxGroupIndices) [[unlikely]] {
        flushTasks();
    }
    int scissor = -1;
    if (ownClip) {
        // Each own clip gets a new entry even when the rectangle repeats. Merging compares indices
        // and not rectangles, so these objects stay in separate tasks.
        rects_.push_back(ClipRect{*ownClip, false});
        scissor = static_cast<int>(rects_.size()) - 1;
    } else if (!stack_.empty()) {
        scissor = stack_.back();
    }
    // The flag keeps a group from entering the active list twice.
    if (group->isStatic && !group->active) {
        group->active = true;
        activeStatic_[vertexSize / 4].push_back(group);
    }

    RenderTask* task = lastTask_;
    // Only the last task is tried, which keeps the drawing order. Its range ends where its group
    // ends, so new geometry extends it without a gap. Strips and fans stay apart because joined
    // index lists would create triangles between the objects.
    const bool merges = task && o.floatUniformCount == 0 && !o.hasColorUniform && task->floatUniformCount == 0 &&
                        !task->hasColorUniform && mode == kPrimitiveQuadList &&
                        task->primitiveMode == kPrimitiveQuadList && task->group == group &&
                        task->shader == o.shader && task->scissorIndex == scissor &&
                        task->textureCount == o.numTextures && task->smoothing == o.smoothing &&
                        task->blend == o.blend && task->address == o.address && task->description == o.description &&
                        SameTextures(*task, o.textureList, o.numTextures);
    if (merges) {
        ++task->objectCount;
    } else {
        task = takeTask();
        if (!task) {
            CCLog(4, "RenderQueue::queueRenderObject.Alloc Failed!!!!!");
            return;
        }
        task->group = group;
        task->description = o.description;
        // Taken before the geometry is appended, so they mark where this object will start. The
        // task's counts begin at 0 because appendGeometry adds to them.
        task->firstVertex = group->verticesThisFrame;
        task->firstIndex = group->indicesThisFrame;
        task->objectCount = 1;
        task->vertexCount = 0;
        task->primitiveCount = 0;
        task->scissorIndex = scissor;
        task->smoothing = o.smoothing;
        task->blend = o.blend;
        task->address = o.address;
        task->hasColorUniform = o.hasColorUniform;
        if (o.hasColorUniform) {
            CopyKey(task->colorKey, object->getColorUniformKey());
            task->color = object->getColorUniformValue();
        }
        // A task has room for two float uniforms: a count of 3 becomes 2, and a negative one
        // becomes 0.
        task->floatUniformCount = std::clamp(o.floatUniformCount, 0, 2);
        if (task->floatUniformCount > 0) {
            CopyKey(task->floatKeys[0], object->getFloatUniformKey1());
            task->floatValues[0] = object->getFloatUniformValue1();
        }
        if (task->floatUniformCount > 1) {
            CopyKey(task->floatKeys[1], object->getFloatUniformKey2());
            task->floatValues[1] = object->getFloatUniformValue2();
        }
        task->primitiveMode = mode;
        task->textureCount = o.numTextures;
        std::copy(o.textureList, o.textureList + o.numTextures, task->textures);
        task->shader = o.shader;
        tasks_.push_back(task);
        lastTask_ = task;
    }

    appendGeometry(group, task, o, indexCount);
    // The next object of the same run can skip the checks this one passed.
    runKeyValid_ = o.numTextures == 1 && !ownClip && o.floatUniformCount == 0 && !o.hasColorUniform &&
                   mode == kPrimitiveQuadList;
    if (runKeyValid_) {
        runKey_ = o;
        runScissor_ = scissor;
    }
}

// Inline: calls inside the library would otherwise go through its PLT.
inline bool RenderQueue::continuesRun(const RenderObjectState& o) const {
    // Equal vertex size, counts and dynamic mode lead to the same group, so the caller can use the
    // last task's group without a lookup. The key passed the full checks, so equal counts need no
    // range test here.
    const RenderObjectState& k = runKey_;
    return o.textureList && o.numTextures == 1 && o.textureList[0] == k.textureList[0] && o.shader == k.shader &&
           o.vertexData && o.vertexSize == k.vertexSize && o.vertexCount == k.vertexCount &&
           o.primitiveCount == k.primitiveCount && !o.scissorRect && o.floatUniformCount == 0 && !o.hasColorUniform &&
           o.primitiveMode == kPrimitiveQuadList && o.blend == k.blend && o.address == k.address &&
           o.description == k.description && o.smoothing == k.smoothing && o.dynamicMode == k.dynamicMode &&
           (stack_.empty() ? -1 : stack_.back()) == runScissor_;
}

inline void RenderQueue::appendGeometry(VertexGroup* group, RenderTask* task, const RenderObjectState& o,
                                        int indexCount) {
    const int vertices = o.vertexCount, vertexSize = o.vertexSize, mode = o.primitiveMode;
    const size_t vertexBytes = static_cast<size_t>(vertices) * vertexSize;
    const size_t usedBytes = static_cast<size_t>(group->verticesThisFrame) * vertexSize;
    group->vertexBytes.reserve(usedBytes + vertexBytes, usedBytes, kVertexGrowth, kVertexBlock);
    // Read after reserve, which may have moved the storage.
    uint8_t* to = group->vertexBytes.data() + usedBytes;
    // A quad of 24-byte vertices, the common case, copies without a library call.
    if (vertexBytes == 96) std::memcpy(to, o.vertexData, 96);
    else std::memcpy(to, o.vertexData, vertexBytes);

    // Indices: a static group takes those it built in an earlier frame for the
    // object at this place as they are.
    if (group->indicesThisFrame < group->indicesBuilt && group->isStatic) {
        // Nothing is written, only the position moves. If an earlier frame built ten quads (60
        // indices), the first ten quads of this one step to 60; the eleventh finds nothing built
        // there and appends its six, making 66.
        group->indicesThisFrame += indexCount;
    } else {
        const size_t used = static_cast<size_t>(group->indicesThisFrame);
        group->indices.reserve(used + indexCount, used, kIndexGrowth, kIndexBlock);
        AppendIndices(group->indices.data() + used, o.indexData, indexCount, mode, group->verticesThisFrame);
        group->indicesThisFrame += indexCount;
        // Whatever lay beyond this point no longer counts as built, and the flag marks the index
        // contents as changed.
        group->indicesBuilt = group->indicesThisFrame;
        group->indicesChanged = true;
    }
    // Moved only after the indices are written, since AppendIndices takes the old count as the
    // object's first vertex.
    group->verticesThisFrame += vertices;
    task->vertexCount += vertices;
    task->primitiveCount += o.primitiveCount;
    ++frame_.objects;
}

void RenderQueue::pushScissorRect(const Rectangle& rect) {
    ClipRect clip{rect, false};
    if (stack_.empty()) {
        clip.empty = rect.width <= 0 || rect.height <= 0;
    } else {
        // This refers into rects_, so it must not be used after the push_back below, which can
        // move the elements.
        const ClipRect& top = rects_[stack_.back()];
        const float left = std::max(rect.x, top.rect.x);
        const float right = std::min(rect.x + rect.width, top.rect.x + top.rect.width);
        const float bottom = std::max(rect.y, top.rect.y);
        const float upper = std::min(rect.y + rect.height, top.rect.y + top.rect.height);
        // The new clip is cut to the one above it. {80, 50, 40, 40} inside {0, 0, 100, 100}
        // becomes {80, 50, 20, 40}. Rectangles that do not meet give a negative size and count as
        // empty, and so does whatever is pushed inside them.
        clip.rect = Rectangle{left, bottom, right - left, upper - bottom};
        clip.empty = top.empty || clip.rect.width <= 0 || clip.rect.height <= 0;
    }
    rects_.push_back(clip);
    stack_.push_back(static_cast<int>(rects_.size()) - 1);
}

const Rectangle* RenderQueue::currentScissorRect(bool* empty) const {
    if (stack_.empty()) {
        if (empty) *empty = false;
        return nullptr;
    }
    const ClipRect& top = rects_[stack_.back()];
    if (empty) *empty = top.empty;
    // Points into rects_, so it holds only until that list changes, for instance at the next push.
    return &top.rect;
}

void RenderQueue::popScissorRect() {
    // A pop without a matching push is logged and otherwise ignored.
    if (stack_.empty()) {
        CCLog(1, "RenderQueue::popScissorRect: the scissor stack is empty");
        return;
    }
    // Only the index goes. The rectangle stays in rects_, because queued tasks still refer to it
    // by index.
    stack_.pop_back();
}

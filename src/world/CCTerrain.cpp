/*
 * Streams square ground cells in and out around a camera box and draws the visible ones. setup and
 * then loadgrid must run, and a camera box be set, before visit does any cell work. visit then
 * creates a node for a listed cell entering the load range and deletes it once the cell leaves. A
 * node starts batch loads for its slice picture and its blended chunk; the answers arrive through
 * small listener objects, and until then the cell contributes nothing to the frame. Slices go
 * through the sprite queue, while chunks issue GL calls directly, so the queue is flushed between
 * the two.
 */
#include "world/CCTerrain.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>

#include "diag/Log.h"
#include "eng/GLProgram.h"
#include "eng/RenderSink.h"
#include "eng/ShaderCache.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "render/RenderContext.h"
#include "render/RenderQueue.h"
#include "resource/obj/BatchLoader.h"
#include "resource/obj/ResObj.h"
#include "sprite/CCResCsprite.h"

namespace {

// Null selects the packed-sprite lookup in TerrainTextureOf.
TerrainTextureGetter g_textureGetter = nullptr;

// Indexed by layer count less one, so a chunk with three layers takes entry 2.
const char* const kLayerPrograms[4] = {"ShaderTerrainLayer1", "ShaderTerrainLayer2", "ShaderTerrainLayer3",
                                       "ShaderTerrainLayer4"};

struct ChunkVertex {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
// Three floats (12), four colour bytes (4) and two floats (8) make 24; drawChunk hard-codes the
// resulting offsets 12 and 16.
static_assert(sizeof(ChunkVertex) == 24, "the terrain programs read 24-byte vertices");

}  // namespace

void SetTerrainTextureGetter(TerrainTextureGetter getter) {
    g_textureGetter = getter;
}

// Returns null for a missing or failed object before an installed getter is consulted, so a getter
// receives loaded objects only. The result is not retained here.
eng::Texture2D* TerrainTextureOf(ResObj* object) {
    if (!object || !object->IsOk()) return nullptr;
    if (g_textureGetter) return g_textureGetter(object);
    auto* sprite = dynamic_cast<CCResCsprite*>(object);
    return sprite ? sprite->GetFirstTexture2D() : nullptr;
}

// --- CCDrawChunk ---

class CCDrawChunk::Loaded final : public IBatchLoadListner {
public:
    explicit Loaded(CCDrawChunk* chunk) : chunk_(chunk) {}
    void batchLoadFinish(ResObj** objects, int count) override { chunk_->prepare(objects, count); }

private:
    // Not retained: the chunk owns this listener, and a retain would form a cycle that keeps the
    // chunk alive.
    CCDrawChunk* chunk_;
};

// The result is autoreleased, so a caller that keeps it must retain it, as CCTerrainNode::load
// does.
CCDrawChunk* CCDrawChunk::create(CCTerrainNode* owner) {
    CCDrawChunk* chunk = new CCDrawChunk();
    chunk->size_ = static_cast<float>(owner->description().cellSize);
    chunk->autorelease();
    return chunk;
}

// The loader goes before the listener because a load still running would report to the deleted
// listener.
CCDrawChunk::~CCDrawChunk() {
    if (loader_) loader_->release();  // cancels what is still loading
    delete listener_;
    for (eng::Texture2D* texture : textures_)
        if (texture) texture->release();
    if (alphaMap_) alphaMap_->release();
}

// Builds one name per layer in record order, then the alpha map's name last. The other prepare
// relies on that order to tell the textures apart.
void CCDrawChunk::prepare(const SGridInfo& record, const SGlobalTerrainData& description) {
    std::vector<std::string> names;
    for (uint16_t layer : record.layers) {
        if (layer == 0) break;
        const std::optional<std::string> brush = description.getTexbrushName(layer);
        if (!brush) broken_ = true;  // a brush the list lacks: the chunk is never drawn
        names.push_back(brush.value_or(""));
        brushes_.push_back(layer);
    }
    const std::optional<std::string> alpha = description.generateAlphamap(record.x, record.y);
    if (!alpha) broken_ = true;
    if (broken_ || brushes_.empty()) return;
    names.push_back(*alpha);
    // Both members are set before the start, so an answer given during startBatchLoad finds the
    // chunk complete.
    listener_ = new Loaded(this);
    loader_ = new BatchLoader(names, false);
    loader_->startBatchLoad(listener_);
}

void CCDrawChunk::prepare(ResObj** resources, int count) {
    // One texture per layer plus the alpha map: a chunk with two layers expects exactly 3.
    if (count != layerCount() + 1) {
        broken_ = true;
        return;
    }
    std::vector<eng::Texture2D*> textures;
    for (int i = 0; i < count; ++i) {
        eng::Texture2D* texture = TerrainTextureOf(resources[i]);
        if (!texture) {
            broken_ = true;  // a chunk whose textures do not all load is never drawn
            return;
        }
        textures.push_back(texture);
    }
    // Retained only after the whole list has passed, so an early return above leaves nothing to
    // release.
    for (eng::Texture2D* texture : textures) texture->retain();
    alphaMap_ = textures.back();
    textures.pop_back();
    textures_ = std::move(textures);
    ready_ = true;
}

// Called by the terrain with its own transform, since chunks are not its children. A chunk still
// loading or broken is skipped, which also guarantees at least one layer for the program index.
void CCDrawChunk::drawChunk(const eng::Mat4& terrainTransform) {
    if (!isDrawable()) return;
    eng::GLProgram* program = eng::ShaderCache::shared().programForKey(kLayerPrograms[layerCount() - 1]);
    if (!program) return;
    RenderContext* context = RenderContext::Instance();
    GLBackend* gl = context->backend();
    context->setShader(program);
    program->setUniformsForBuiltins(terrainTransform * nodeToParentTransform());
    context->setBlendMode(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    context->setTextureAt(0, alphaMap_);
    // The alpha map holds unit 0 and the first layer unit 1; later layers skip unit 2, so layers
    // 1, 2 and 3 land on units 3, 4 and 5.
    for (size_t i = 0; i < textures_.size(); ++i) context->setTextureAt(i == 0 ? 1 : static_cast<int>(i) + 2, textures_[i]);
    // The quad spans the cell; texture rows run down from the top, as the pictures were stored.
    const float s = size_;
    const ChunkVertex quad[4] = {{0, 0, 0, 255, 255, 255, 255, 0, 1},
                                 {s, 0, 0, 255, 255, 255, 255, 1, 1},
                                 {0, s, 0, 255, 255, 255, 255, 0, 0},
                                 {s, s, 0, 255, 255, 255, 255, 1, 0}};
    // The attribute pointers below are addresses inside quad, which GL ES 2 reads as memory
    // addresses only while no buffer object is bound. The draw must also finish reading before
    // quad leaves scope.
    context->setDefaultVertexBuffer();
    const intptr_t base = reinterpret_cast<intptr_t>(quad);
    for (unsigned attribute = 0; attribute < 3; ++attribute) gl->enableVertexAttribArray(attribute);
    gl->vertexAttribPointer(0, 3, GL_FLOAT, false, sizeof(ChunkVertex), base);
    // Normalised, so a byte of 255 reaches the program as 1.0.
    gl->vertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, true, sizeof(ChunkVertex), base + 12);
    gl->vertexAttribPointer(2, 2, GL_FLOAT, false, sizeof(ChunkVertex), base + 16);
    context->drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    RenderQueue::Instance()->countDirectDraw();
}

// --- CCTerrainNode ---

class CCTerrainNode::SliceLoaded final : public IBatchLoadListner {
public:
    explicit SliceLoaded(CCTerrainNode* node) : node_(node) {}
    void batchLoadFinish(ResObj** objects, int count) override { node_->OnSliceLoaded(count > 0 ? objects[0] : nullptr); }

private:
    CCTerrainNode* node_;
};

// The description is held by reference, so CCTerrain::setup deletes its nodes before overwriting
// it.
CCTerrainNode::CCTerrainNode(const SGlobalTerrainData& description, CCTerrain* terrain)
    : description_(description), terrain_(terrain) {}

CCTerrainNode::~CCTerrainNode() {
    unload();
}

// Record coordinates start at 1, so the centre is half a cell back: with origin 0 and cells of
// 256, x = 2 gives 384, the middle of 256 to 512. Slice and chunk are independent; a cell may have
// both, one or neither.
void CCTerrainNode::load(const SGridInfo& record) {
    record_ = record;
    const float t = static_cast<float>(description_.cellSize);
    const float cx = description_.originX + (static_cast<float>(record.x) - 0.5f) * t;
    const float cy = description_.originY + (static_cast<float>(record.y) - 0.5f) * t;
    if (record.flags & 3) {
        const std::optional<std::string> name = description_.generateSliceName(record.x, record.y, record.flags);
        if (name) {
            sliceListener_ = new SliceLoaded(this);
            sliceLoader_ = new BatchLoader({*name}, false);
            terrain_->countLoadRequest();
            sliceLoader_->startBatchLoad(sliceListener_);
        } else {
            CCLog(3, "CCTerrainNode: the slice name of cell %d,%d is too long", record.x, record.y);
        }
    }
    if (record.layers[0] != 0) {
        chunk_ = CCDrawChunk::create(this);
        chunk_->retain();
        // The quad runs from 0 to t in chunk space; the centred anchor together with the content
        // size shifts it to surround the cell centre.
        chunk_->setAnchorPoint(0.5f, 0.5f);
        chunk_->setContentSize(t, t);
        chunk_->setPosition(cx, cy);
        // Counts the chunk as one request however many textures it needs, and even if prepare then
        // finds it broken.
        terrain_->countLoadRequest();
        chunk_->prepare(record, description_);
    }
}

// A failed load leaves slice_ null, and the cell simply shows no slice. A repeated answer is
// ignored once a slice exists.
void CCTerrainNode::OnSliceLoaded(ResObj* object) {
    if (object) object->SetDelayReleaseTime(kSliceDelayReleaseMs);
    eng::Texture2D* texture = TerrainTextureOf(object);
    if (!texture || slice_) return;
    const float t = static_cast<float>(description_.cellSize);
    slice_ = eng::Sprite::createWithTexture(texture);
    slice_->retain();
    slice_->setPosition(description_.originX + (static_cast<float>(record_.x) - 0.5f) * t,
                        description_.originY + (static_cast<float>(record_.y) - 0.5f) * t);
}

// Pointers are cleared after release, so calling this and then destroying the node releases
// nothing twice.
void CCTerrainNode::unload() {
    // Releasing a batch cancels its loads: nothing arrives afterwards.
    if (sliceLoader_) sliceLoader_->release();
    sliceLoader_ = nullptr;
    delete sliceListener_;
    sliceListener_ = nullptr;
    if (slice_) slice_->release();
    slice_ = nullptr;
    if (chunk_) chunk_->release();
    chunk_ = nullptr;
}

void CCTerrainNode::visit(std::vector<eng::Sprite*>& sprites, std::vector<CCDrawChunk*>& chunks) {
    if (slice_) sprites.push_back(slice_);
    if (chunk_ && chunk_->isDrawable()) chunks.push_back(chunk_);
}

// --- CCTerrain ---

CCTerrain* CCTerrain::create() {
    CCTerrain* terrain = new CCTerrain();
    terrain->setContentSize(10000, 10000);
    terrain->autorelease();
    return terrain;
}

CCTerrain::~CCTerrain() {
    unloadAll();
}

void CCTerrain::unloadAll() {
    for (int y = 0; y < nodes_.rows(); ++y) {
        for (int x = 0; x < nodes_.columns(); ++x) {
            CCTerrainNode*& node = nodes_.at(x, y);
            delete node;
            node = nullptr;
        }
    }
    resident_ = 0;
}

// Leaves the terrain not loaded, so visit skips the cells until loadgrid supplies records for the
// new size.
void CCTerrain::setup(const SGlobalTerrainData& description) {
    unloadAll();
    description_ = description;
    records_.Allocate(description.columns, description.rows);
    nodes_.Allocate(description.columns, description.rows);
    loaded_ = false;
}

void CCTerrain::loadgrid(const SGridInfo* records, int count) {
    unloadAll();
    // A negative count copies nothing. grid_ is filled before the loop because records_ stores
    // addresses of its elements; changing grid_ later would leave them dangling.
    grid_.assign(records, records + std::max(count, 0));
    records_.Allocate(description_.columns, description_.rows);
    for (const SGridInfo& record : grid_) {
        const int x = record.x - 1, y = record.y - 1;
        if (!records_.isValidIndex(x, y)) {
            CCLog(3, "CCTerrain::loadgrid record at %d,%d lies outside the %d x %d grid", record.x, record.y,
                  description_.columns, description_.rows);
            continue;
        }
        // When two records name the same cell, the later one wins.
        records_.at(x, y) = &record;
    }
    // First above last makes an empty range: the next visit treats the whole load range as newly
    // entered and finds nothing to unload, matching the nodes just deleted.
    previous_[0] = previous_[1] = -1;
    previous_[2] = previous_[3] = -2;
    loaded_ = true;
}

// Cells own their upper edge: with origin 0 and cells of 256, c = 256 gives 511 / 256 - 1 = 0, and
// c = 257 gives 512 / 256 - 1 = 1. Coordinates off the map yield the nearest edge cell, so a
// camera outside it still selects cells.
int CCTerrain::cellIndex(float c, float origin, int count) const {
    const int t = std::max(description_.cellSize, 1);
    const float shifted = c - origin + static_cast<float>(t - 1);
    // Far-off coordinates clamp before the conversion, which would overflow.
    const float limit = static_cast<float>(t) * (static_cast<float>(count) + 2);
    const int whole = static_cast<int>(std::clamp(shifted, -limit, limit));
    return std::clamp(whole / t - 1, 0, std::max(count - 1, 0));
}

void CCTerrain::visit(const eng::Mat4& parentTransform) {
    if (!isVisible()) return;
    const eng::Mat4 transform = parentTransform * nodeToParentTransform();
    stats_ = TerrainStats{};
    if (loaded_ && hasCamera_ && description_.columns > 0 && description_.rows > 0) {
        const int cols = description_.columns, rows = description_.rows;
        const float ox = description_.originX, oy = description_.originY;
        // With origin 0, cells of 256, at least four columns and an extent of 128, a camera
        // spanning 300 to 800 sees columns 1 to 3 and loads 0 to 3.
        const int vis[4] = {cellIndex(camera_.min[0], ox, cols), cellIndex(camera_.min[1], oy, rows),
                            cellIndex(camera_.max[0], ox, cols), cellIndex(camera_.max[1], oy, rows)};
        const int load[4] = {cellIndex(camera_.min[0] - extent_, ox, cols), cellIndex(camera_.min[1] - extent_, oy, rows),
                             cellIndex(camera_.max[0] + extent_, ox, cols), cellIndex(camera_.max[1] + extent_, oy, rows)};
        const auto inRange = [](const int* r, int x, int y) { return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]; };
        // Cleared before the creation loop, because CCTerrainNode::load counts into it through
        // countLoadRequest.
        frameRequests_ = 0;
        // Cells that entered the load range.
        for (int y = load[1]; y <= load[3]; ++y) {
            for (int x = load[0]; x <= load[2]; ++x) {
                // Cells already in range are passed over, so a cell whose load failed is not
                // started again until it leaves the range and returns.
                if (inRange(previous_, x, y)) continue;
                CCTerrainNode*& node = nodes_.at(x, y);
                const SGridInfo* record = records_.get(x, y);
                if (node || !record) continue;
                node = new CCTerrainNode(description_, this);
                node->load(*record);
                ++resident_;
                ++stats_.created;
            }
        }
        // Cells that left it.
        for (int y = previous_[1]; y <= previous_[3]; ++y) {
            for (int x = previous_[0]; x <= previous_[2]; ++x) {
                if (inRange(load, x, y) || !nodes_.isValidIndex(x, y)) continue;
                CCTerrainNode*& node = nodes_.at(x, y);
                if (!node) continue;
                // The node's destructor cancels loads still pending for the cell.
                delete node;
                node = nullptr;
                --resident_;
                ++stats_.unloaded;
            }
        }
        // Stored only after both loops, which compare against the old range.
        std::copy(load, load + 4, previous_);
        sprites_.clear();
        chunks_.clear();
        for (int y = vis[1]; y <= vis[3]; ++y) {
            for (int x = vis[0]; x <= vis[2]; ++x) {
                if (CCTerrainNode* node = nodes_.at(x, y)) node->visit(sprites_, chunks_);
            }
        }
        for (eng::Sprite* sprite : sprites_) sprite->visit(transform);
        if (!chunks_.empty()) {
            // Slices are queued; they must reach the target before the chunks draw over them.
            eng::FlushPendingDraws();
            if (sortChunks_) {
                // Grouping by layer count, then first brush, cuts program and texture changes: one
                // layer with brush 7 comes before two layers with brush 3. Heap sorting is not
                // stable, so chunks that compare equal may change order.
                std::make_heap(chunks_.begin(), chunks_.end(), ChunkCompare());
                std::sort_heap(chunks_.begin(), chunks_.end(), ChunkCompare());
            }
            for (CCDrawChunk* chunk : chunks_) chunk->drawChunk(transform);
            RenderContext::Instance()->ResetContext();
        }
        stats_.visibleCols[0] = vis[0], stats_.visibleCols[1] = vis[2];
        stats_.visibleRows[0] = vis[1], stats_.visibleRows[1] = vis[3];
        stats_.loadCols[0] = load[0], stats_.loadCols[1] = load[2];
        stats_.loadRows[0] = load[1], stats_.loadRows[1] = load[3];
        stats_.residentNodes = resident_;
        stats_.loadRequests = frameRequests_;
        stats_.slicesDrawn = static_cast<int>(sprites_.size());
        stats_.chunksDrawn = static_cast<int>(chunks_.size());
    }
    // Children are visited after the ground and even when no grid or camera is set.
    for (eng::Node* child : children_) child->visit(transform);
}

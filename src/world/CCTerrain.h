#pragma once
// The ground of a map: square cells of T x T pixels streamed in and out
// around the camera. Each listed cell may have a slice picture (a sprite) and
// a blended chunk of up to four tiling layers mixed by an alpha map. Every
// frame the cells that entered the load range (the camera box grown by the
// load extent) are created and loaded, those that left are unloaded, and the
// visible cells are drawn: slices first, then chunks sorted so that chunks of
// one layer setup draw together.
#include <cstdint>
#include <memory>
#include <vector>

#include "eng/Node.h"
#include "world/ArraySAP.h"
#include "world/TerrainData.h"

namespace eng {
class Sprite;
class Texture2D;
}
class BatchLoader;
class CCTerrain;
class CCTerrainNode;
class ResObj;

// How the terrain reads the first picture of a loaded resource object; by
// default the first texture of a packed sprite (plain pictures load as packed
// sprites too). Tests install their own.
using TerrainTextureGetter = eng::Texture2D* (*)(ResObj* object);
void SetTerrainTextureGetter(TerrainTextureGetter getter);
eng::Texture2D* TerrainTextureOf(ResObj* object);

// A blended chunk, drawn directly with GL ES.
class CCDrawChunk : public eng::Node {
public:
    static constexpr uint16_t kPriority = 65500;
    static CCDrawChunk* create(CCTerrainNode* owner);
    ~CCDrawChunk() override;

    // Lists the record's layers until the first 0 (at most four) and starts
    // loading their brushes and the cell's alpha map. A layer whose brush id is
    // outside the brush list, or a name that cannot be built, leaves the chunk
    // never drawn.
    void prepare(const SGridInfo& record, const SGlobalTerrainData& description);
    // The batch's answer: textures when every resource was presented.
    void prepare(ResObj** resources, int count);
    // Draws the chunk at its position under mvp (projection x model-view of the terrain).
    void drawChunk(const eng::Mat4& terrainTransform);

    int layerCount() const { return static_cast<int>(brushes_.size()); }
    int firstBrush() const { return brushes_.empty() ? 0 : brushes_[0]; }
    bool isDrawable() const { return ready_ && !broken_ && !brushes_.empty(); }
    float cellSize() const { return size_; }

private:
    CCDrawChunk() = default;
    class Loaded;

    std::vector<int> brushes_;
    std::vector<eng::Texture2D*> textures_;  // retained, one per layer
    eng::Texture2D* alphaMap_ = nullptr;     // retained
    BatchLoader* loader_ = nullptr;
    Loaded* listener_ = nullptr;
    float size_ = 256;
    bool ready_ = false;
    bool broken_ = false;
};

// Chunk a before chunk b: fewer layers first, then the smaller first brush.
struct ChunkCompare {
    bool operator()(const CCDrawChunk* a, const CCDrawChunk* b) const {
        if (a->layerCount() != b->layerCount()) return a->layerCount() < b->layerCount();
        return a->firstBrush() < b->firstBrush();
    }
};

// One loaded cell.
class CCTerrainNode {
public:
    static constexpr uint16_t kSlicePriority = 65500;
    static constexpr int32_t kSliceDelayReleaseMs = 5000;

    CCTerrainNode(const SGlobalTerrainData& description, CCTerrain* terrain);
    ~CCTerrainNode();
    // Starts the slice load and the chunk as the record asks.
    void load(const SGridInfo& record);
    // Cancels pending loads and lets go of the slice and the chunk.
    void unload();
    // Adds its slice and (when it can be drawn) its chunk to the frame's lists.
    void visit(std::vector<eng::Sprite*>& sprites, std::vector<CCDrawChunk*>& chunks);

    void OnSliceLoaded(ResObj* object);
    const SGridInfo& record() const { return record_; }
    eng::Sprite* slice() const { return slice_; }
    CCDrawChunk* chunk() const { return chunk_; }
    const SGlobalTerrainData& description() const { return description_; }
    CCTerrain* terrain() const { return terrain_; }

private:
    class SliceLoaded;
    const SGlobalTerrainData& description_;
    CCTerrain* terrain_;
    SGridInfo record_;
    eng::Sprite* slice_ = nullptr;  // retained
    BatchLoader* sliceLoader_ = nullptr;
    SliceLoaded* sliceListener_ = nullptr;
    CCDrawChunk* chunk_ = nullptr;  // retained
};

class CCTerrain : public eng::Node {
public:
    struct TerrainStats {
        int visibleCols[2] = {0, -1}, visibleRows[2] = {0, -1};
        int loadCols[2] = {0, -1}, loadRows[2] = {0, -1};
        int residentNodes = 0;
        int created = 0;
        int unloaded = 0;
        int loadRequests = 0;
        int slicesDrawn = 0;
        int chunksDrawn = 0;
    };

    static CCTerrain* create();
    ~CCTerrain() override;
    const char* ScriptTypeName() const override { return "CCTerrain"; }

    // Copies the description and sizes both arrays.
    void setup(const SGlobalTerrainData& description);
    // Copies the records and places each at (x - 1, y - 1); a record outside the
    // array is skipped with a level-3 line. Resets the previous load range.
    void loadgrid(const SGridInfo* records, int count);
    void setLoadExtent(float pixels) { extent_ = pixels; }
    float getLoadExtent() const { return extent_; }
    void setCameraBox(const SweepAndPrune::AABB& box) { camera_ = box; hasCamera_ = true; }
    bool isValidIndex(int x, int y) const { return records_.isValidIndex(x, y); }
    // The cell of coordinate c on an axis with origin o, clamped to [0, count - 1].
    int cellIndex(float c, float origin, int count) const;

    void visit(const eng::Mat4& parentTransform) override;

    const TerrainStats& lastFrameStats() const { return stats_; }
    // Off: chunks draw in visiting order (for measuring the sort).
    void setSortChunks(bool on) { sortChunks_ = on; }
    const SGlobalTerrainData& description() const { return description_; }
    CCTerrainNode* nodeAt(int x, int y) const { return nodes_.get(x, y); }
    // Counts a load started by a cell (statistics).
    void countLoadRequest() { ++frameRequests_; }

private:
    CCTerrain() = default;
    void unloadAll();

    SGlobalTerrainData description_;
    std::vector<SGridInfo> grid_;
    Array2d<const SGridInfo> records_;
    Array2d<CCTerrainNode> nodes_;
    float extent_ = 128;
    SweepAndPrune::AABB camera_{};
    bool hasCamera_ = false;
    bool loaded_ = false;
    int previous_[4] = {-1, -1, -2, -2};  // first column, first row, last column, last row
    bool sortChunks_ = true;
    int frameRequests_ = 0;
    int resident_ = 0;
    TerrainStats stats_;
    std::vector<eng::Sprite*> sprites_;
    std::vector<CCDrawChunk*> chunks_;
};

#pragma once
// The map file ("PAMS", version 11): a 12-byte header around a zlib stream
// whose payload holds the scene record, the mini-map, the background, the
// terrain grid, tile sprites, particles, water records and the zone grid.
// All numbers are little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/TerrainData.h"

struct MapSceneInfo {
    int32_t tileSize = 0;  // T: terrain and water cell edge
    std::string slicePrefix;
    int32_t height = 0;
    int32_t width = 0;
    int32_t unused[3] = {0, 0, 0};
    int32_t spriteCount = 0;
    int32_t particleCount = 0;
    int32_t zoneSize = 0;
    int32_t unused4 = 0;
    int32_t waterCount = 0;
    int32_t gridCount = 0;
    std::string brushList;
};

struct MapMiniMap {
    int32_t height = 0, width = 0;
    std::string resource;
};

struct BackGroundInfo {
    std::string name;
    int32_t i1 = 0, i2 = 0;
    float f = 0;
    int32_t i3 = 0, i4 = 0, i5 = 0, i6 = 0;
};

struct TileSpriteInfo {
    int32_t type = 0;
    std::string resource;
    int32_t layer = 0;
    int32_t px = 0, py = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // file pixels, top-left and bottom-right
    int32_t rotation = 0;
    float scaleX = 1, scaleY = 1;
    int32_t showLevel = 0;
};

struct WaterObjectData {
    std::string name;
    float param = 0;
    std::string cells;  // "x,y;x,y;..."
    float speed = 0;
};

struct MapFile {
    static constexpr uint32_t kVersion = 11;
    static constexpr uint32_t kMaxPayload = 64u << 20;
    static constexpr int64_t kMaxTerrainCells = 1048576;

    uint32_t declaredSize = 0;
    MapSceneInfo scene;
    MapMiniMap miniMap;
    BackGroundInfo background;
    std::vector<SGridInfo> grids;
    std::vector<TileSpriteInfo> sprites;
    std::vector<TileSpriteInfo> particles;
    std::vector<WaterObjectData> waters;
    // The walk grid, column-major; empty when the zone size is 0.
    std::vector<uint8_t> zoneGrid;
    int32_t zoneColumns = 0, zoneRows = 0;  // ceil(W / logic width) x ceil(H / logic height)
    // Payload bytes after the zone grid (kept so a dump shows them).
    std::vector<uint8_t> trailing;
};

// Reads a whole map file. Every count and length is checked against the bytes
// actually inflated before anything is allocated from it; the inflated size
// must equal the declared one (at most 64 MiB); T, W and H must be positive,
// the terrain grid at most 1,048,576 cells, and the zone size 0 or exactly
// ceil(W / logicW) x ceil(H / logicH). Non-positive logic sizes mean 32. On a
// refusal, error says why ("... at payload offset N" for payload checks) and
// out is left as it was.
bool ReadMapFile(const uint8_t* data, size_t size, int logicW, int logicH, MapFile& out, std::string& error);

// The map file reader: the header, a bounded inflate, and a payload cursor
// that refuses any read past the inflated bytes.
#include <cstring>
#include <string>

#include "resource/DataDeflate.h"
#include "world/MapFile.h"

namespace {

// zlib cannot expand a stream by more than about 1032:1, so a declared size
// beyond this multiple of the stream is refused before any buffer is made.
constexpr uint64_t kMaxInflateRatio = 1100;
// Four magic bytes, then the version and the inflated size as 32-bit numbers.
constexpr size_t kHeaderSize = 12;
// Has to match what the grid loop in ReadPayload consumes per record, since it bounds the count
// before the resize.
constexpr size_t kGridRecordSize = 16;
// The smallest records: what a count may at most ask for given the bytes left.
constexpr size_t kMinTileRecordSize = 4 * 13;
// Two string lengths and two floats; a string counts only its 4-byte length, as its text may be
// empty.
constexpr size_t kMinWaterRecordSize = 4 * 4;

// Builds the number from single bytes, so neither the host's byte order nor the alignment of p
// matters: 0B 00 00 00 gives 11.
uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A reader whose first error sticks: after it, reads return 0 or an empty string and nothing
// moves. Callers can therefore read a run of fields and test failed() once. It borrows the bytes,
// which must outlive it.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    size_t offset() const { return at_; }
    // Cannot wrap, because at_ moves forward only after a check against this value.
    size_t left() const { return size_ - at_; }

    void fail(const std::string& reason) {
        // Keeps the first reason, since later failures are only consequences of it.
        if (error_.empty()) error_ = reason + " at payload offset " + std::to_string(at_);
    }
    int32_t i32(const char* what) {
        uint32_t v = 0;
        if (!take(4, what)) return 0;
        // take() has already moved past the field, so the value lies just behind at_.
        v = LoadU32(data_ + at_ - 4);
        return static_cast<int32_t>(v);
    }
    uint16_t u16(const char* what) {
        if (!take(2, what)) return 0;
        return static_cast<uint16_t>(data_[at_ - 2] | data_[at_ - 1] << 8);
    }
    uint32_t u32(const char* what) { return static_cast<uint32_t>(i32(what)); }
    float f32(const char* what) {
        const uint32_t bits = u32(what);
        float v;
        // Copies the bit pattern; no float value is refused here, not even NaN.
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string str(const char* what) {
        const uint32_t length = u32(what);
        if (failed()) return {};
        if (length > left()) {
            // Steps back over the length so that the message points at it: a length field at
            // offset 20 that claims too much is reported at 20, not 24.
            at_ -= 4;
            fail(std::string(what) + " length " + std::to_string(length) + " runs past the payload");
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return s;
    }
    // A record count: not negative, and its records (of at least minSize bytes each) fit what is left.
    bool count(int32_t n, size_t minSize, const char* what) {
        if (failed()) return false;
        // Multiplies in 64 bits so a large count cannot wrap. With 100 bytes left and 52-byte tile
        // records, a count of 1 passes and 2 is refused.
        if (n < 0 || static_cast<uint64_t>(n) * minSize > left()) {
            fail(std::string(what) + " count " + std::to_string(n) + " runs past the payload");
            return false;
        }
        return true;
    }
    // The bounds check behind the fixed-size reads. On failure the position stays put, so the
    // error names the start of the field.
    bool take(size_t n, const char* what) {
        if (failed()) return false;
        if (n > left()) {
            fail(std::string(what) + " runs past the payload");
            return false;
        }
        at_ += n;
        return true;
    }
    const uint8_t* here() const { return data_ + at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    std::string error_;
};

// Rounds up, for a >= 0 and b > 0: 1000 / 64 becomes 1063 / 64 = 16. The 64-bit types keep a + b -
// 1 from overflowing.
int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// The order of the reads is the file layout, shared by sprites and particles. It reports nothing
// itself; the caller finds a failure through the cursor.
void ReadTile(Cursor& c, TileSpriteInfo& t) {
    t.type = c.i32("tile type");
    t.resource = c.str("tile resource");
    t.layer = c.i32("tile layer");
    t.px = c.i32("tile position");
    t.py = c.i32("tile position");
    t.x0 = c.i32("tile box");
    t.y0 = c.i32("tile box");
    t.x1 = c.i32("tile box");
    t.y1 = c.i32("tile box");
    t.rotation = c.i32("tile rotation");
    t.scaleX = c.f32("tile scale");
    t.scaleY = c.f32("tile scale");
    t.showLevel = c.i32("tile show level");
}

// Reads the sections in file order into m. The counts stand in the scene record, ahead of their
// arrays, so each is checked only when its array is reached. On false, m may be half filled.
bool ReadPayload(Cursor& c, int logicW, int logicH, MapFile& m) {
    MapSceneInfo& s = m.scene;
    s.tileSize = c.i32("cell size");
    s.slicePrefix = c.str("slice prefix");
    s.height = c.i32("scene height");
    s.width = c.i32("scene width");
    for (int32_t& v : s.unused) v = c.i32("scene record");
    s.spriteCount = c.i32("sprite count");
    s.particleCount = c.i32("particle count");
    s.zoneSize = c.i32("zone size");
    s.unused4 = c.i32("scene record");
    s.waterCount = c.i32("water count");
    s.gridCount = c.i32("grid count");
    s.brushList = c.str("brush list");
    if (c.failed()) return false;
    // Must precede the divisions below, which need a positive cell size.
    if (s.tileSize <= 0 || s.width <= 0 || s.height <= 0) {
        c.fail("cell size, width or height not positive");
        return false;
    }
    // Both factors are below 2^31, so the product fits in 64 bits.
    const int64_t cells = CeilDiv(s.width, s.tileSize) * CeilDiv(s.height, s.tileSize);
    if (cells > MapFile::kMaxTerrainCells) {
        c.fail("terrain grid of " + std::to_string(cells) + " cells above 1048576");
        return false;
    }

    m.miniMap.height = c.i32("mini-map height");
    m.miniMap.width = c.i32("mini-map width");
    m.miniMap.resource = c.str("mini-map resource");
    BackGroundInfo& b = m.background;
    b.name = c.str("background name");
    b.i1 = c.i32("background record");
    b.i2 = c.i32("background record");
    b.f = c.f32("background record");
    b.i3 = c.i32("background record");
    b.i4 = c.i32("background record");
    b.i5 = c.i32("background record");
    b.i6 = c.i32("background record");

    // count() also returns false after an earlier failure, which covers the mini-map and
    // background reads above. The resize must come after it.
    if (!c.count(s.gridCount, kGridRecordSize, "grid")) return false;
    m.grids.resize(static_cast<size_t>(s.gridCount));
    for (SGridInfo& g : m.grids) {
        g.x = c.u16("grid record");
        g.y = c.u16("grid record");
        for (uint16_t& layer : g.layers) layer = c.u16("grid record");
        g.flags = c.u32("grid record");
    }
    if (!c.count(s.spriteCount, kMinTileRecordSize, "sprite")) return false;
    m.sprites.resize(static_cast<size_t>(s.spriteCount));
    for (TileSpriteInfo& t : m.sprites) ReadTile(c, t);
    if (!c.count(s.particleCount, kMinTileRecordSize, "particle")) return false;
    m.particles.resize(static_cast<size_t>(s.particleCount));
    for (TileSpriteInfo& t : m.particles) ReadTile(c, t);
    if (!c.count(s.waterCount, kMinWaterRecordSize, "water")) return false;
    m.waters.resize(static_cast<size_t>(s.waterCount));
    for (WaterObjectData& w : m.waters) {
        w.name = c.str("water name");
        w.param = c.f32("water parameter");
        w.cells = c.str("water cells");
        w.speed = c.f32("water speed");
    }
    // Catches a failure inside the water records, which no later count() would notice.
    if (c.failed()) return false;

    // Example: a 1000 x 600 scene with 32 x 32 logic cells gives 32 columns and 19 rows, so the
    // zone size must be 0 or 608.
    const int64_t columns = CeilDiv(s.width, logicW), rows = CeilDiv(s.height, logicH);
    m.zoneColumns = static_cast<int32_t>(columns);
    m.zoneRows = static_cast<int32_t>(rows);
    if (s.zoneSize != 0) {
        if (s.zoneSize < 0 || static_cast<int64_t>(s.zoneSize) != columns * rows) {
            c.fail("zone size " + std::to_string(s.zoneSize) + " is not 0 or the walk grid's " +
                   std::to_string(columns) + " x " + std::to_string(rows));
            return false;
        }
        // Tested before the copy, which reads straight from the buffer rather than through a
        // checked read.
        if (static_cast<size_t>(s.zoneSize) > c.left()) {
            c.fail("zone grid runs past the payload");
            return false;
        }
        // Copy first, then advance: after take(), here() would point behind the grid.
        m.zoneGrid.assign(c.here(), c.here() + s.zoneSize);
        c.take(static_cast<size_t>(s.zoneSize), "zone grid");
    }
    m.trailing.assign(c.here(), c.here() + c.left());
    return true;
}

}  // namespace

// Runs the cheap header checks first, then inflates, then parses. Inflating needs the declared
// size to be plausible, and parsing needs the payload to be complete.
bool ReadMapFile(const uint8_t* data, size_t size, int logicW, int logicH, MapFile& out, std::string& error) {
    if (logicW <= 0) logicW = 32;
    if (logicH <= 0) logicH = 32;
    if (!data || size < kHeaderSize) {
        error = "file of " + std::to_string(size) + " bytes is shorter than its header";
        return false;
    }
    if (std::memcmp(data, "PAMS", 4) != 0) {
        error = "magic is not PAMS";
        return false;
    }
    const uint32_t version = LoadU32(data + 4);
    if (version != MapFile::kVersion) {
        error = "version " + std::to_string(version) + " is not 11";
        return false;
    }
    const uint32_t declared = LoadU32(data + 8);
    if (declared > MapFile::kMaxPayload) {
        error = "declared size " + std::to_string(declared) + " above 64 MiB";
        return false;
    }
    // Cannot wrap, as shorter files were refused above.
    const size_t streamSize = size - kHeaderSize;
    // Keeps a tiny file from requesting a large buffer: a 100-byte stream may declare at most 100
    // * 1100 + 64 = 110064 bytes.
    if (declared > streamSize * kMaxInflateRatio + 64) {
        error = "declared size " + std::to_string(declared) + " unlike the inflated one";
        return false;
    }
    std::vector<uint8_t> payload(declared);
    if (DataDeflate::Inflate(data + kHeaderSize, streamSize, payload.data(), payload.size()) !=
        static_cast<int64_t>(declared)) {
        error = "declared size " + std::to_string(declared) + " unlike the inflated one, or a damaged stream";
        return false;
    }
    MapFile map;
    map.declaredSize = declared;
    // Strings and arrays are copied out of the payload, so the map does not depend on this buffer
    // after the return.
    Cursor cursor(payload.data(), payload.size());
    if (!ReadPayload(cursor, logicW, logicH, map)) {
        error = cursor.error();
        return false;
    }
    // The result is built in a local and moved only here, so a refusal at any step leaves the
    // caller's map alone.
    out = std::move(map);
    return true;
}

// The map file reader: what a well-formed file holds, and every refusal of a
// hostile one leaving the output untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "MapFileWriter.h"
#include "world/MapFile.h"

namespace {

using maptest::MapFileBytes;
using maptest::PayloadWriter;

// 768 x 512 with T = 256: 3 x 2 terrain cells; the walk grid 24 x 16 logic cells.
PayloadWriter SmallMap() {
    // The scene record's counts (1 sprite, 1 particle, 384 zone bytes, 1 water, 2 grids) must
    // match what is appended after it, in this order: minimap and background, grids, sprites,
    // particles, waters, zone bytes. A changed record needs its count, ExpectSmallMap and the
    // maptool description changed with it.
    PayloadWriter p;
    p.scene(256, "/map/m1/t", 512, 768, 1, 1, 24 * 16, 1, 2, "/map/b/grass.png,/map/b/sand.png");
    p.miniAndBackground(64, 96, "/map/m1/mini.png", "sky");
    p.grid(1, 1, {1, 2}, 1).grid(2, 2, {1}, 2);
    p.tile(3, "/res/tree.csprite", 50, 0, 0, 100, 200, 164, 264, 90, 2, 0.5f, 1);
    p.tile(5, "/res/fx.xml", 11, 10, 20, 0, 0, 0, 0, 0, 1, 1, 3);
    p.water("pond", 0.8f, "3,4;5,6", 1.5f);
    // Each logic cell takes one byte at column * 16 + row, so column 5, row 2 is byte 82. A
    // row-major reader would look for it at 2 * 24 + 5 = 53 and fail the check.
    std::vector<uint8_t> zone(24 * 16, 0);
    zone[3 * 16 + 0] = 1;  // column-major: column 3, row 0
    zone[5 * 16 + 2] = 4;
    // raw() returns a reference to the local writer, so the result is copied out before p is
    // destroyed.
    return p.raw(zone);
}

// One size serves as both width and height of a logic cell. The default of 32 turns 768 x 512 into
// 24 x 16 cells.
bool Read(const std::vector<uint8_t>& file, MapFile& map, std::string& error, int logic = 32) {
    return ReadMapFile(file.data(), file.size(), logic, logic, map, error);
}

// Shared by the tests of both writers. The ASSERT lines guard the indexing that follows them; a
// failed one leaves only this helper, and the calling test carries on.
void ExpectSmallMap(const MapFile& m) {
    EXPECT_EQ(m.scene.tileSize, 256);
    EXPECT_EQ(m.scene.width, 768);
    EXPECT_EQ(m.scene.height, 512);
    EXPECT_EQ(m.scene.slicePrefix, "/map/m1/t");
    EXPECT_EQ(m.scene.brushList, "/map/b/grass.png,/map/b/sand.png");
    EXPECT_EQ(m.miniMap.width, 96);
    EXPECT_EQ(m.miniMap.height, 64);
    EXPECT_EQ(m.miniMap.resource, "/map/m1/mini.png");
    EXPECT_EQ(m.background.name, "sky");
    ASSERT_EQ(m.grids.size(), 2u);
    EXPECT_EQ(m.grids[0].layers[1], 2);
    EXPECT_EQ(m.grids[1].flags, 2u);
    ASSERT_EQ(m.sprites.size(), 1u);
    EXPECT_EQ(m.sprites[0].type, 3);
    EXPECT_EQ(m.sprites[0].resource, "/res/tree.csprite");
    EXPECT_EQ(m.sprites[0].layer, 50);
    EXPECT_EQ(m.sprites[0].x1, 164);
    EXPECT_EQ(m.sprites[0].rotation, 90);
    EXPECT_FLOAT_EQ(m.sprites[0].scaleY, 0.5f);
    ASSERT_EQ(m.particles.size(), 1u);
    EXPECT_EQ(m.particles[0].showLevel, 3);
    ASSERT_EQ(m.waters.size(), 1u);
    EXPECT_EQ(m.waters[0].cells, "3,4;5,6");
    EXPECT_FLOAT_EQ(m.waters[0].speed, 1.5f);
    EXPECT_EQ(m.zoneColumns, 24);
    EXPECT_EQ(m.zoneRows, 16);
    ASSERT_EQ(m.zoneGrid.size(), 24u * 16);
    EXPECT_EQ(m.zoneGrid[3 * 16 + 0], 1);
    EXPECT_EQ(m.zoneGrid[5 * 16 + 2], 4);
}

TEST(MapFileTest, ReadsEveryRecordAsWritten) {
    MapFile map;
    std::string error;
    ASSERT_TRUE(Read(MapFileBytes(SmallMap().bytes), map, error)) << error;
    ExpectSmallMap(map);
}

// Whole files are compared at the end, compressed stream included, so both writers must also agree
// on how they call zlib, not just on the payload.
TEST(MapFileTest, MaptoolWritesWhatTheReaderReadsAlike) {
    const std::string dir = testing::TempDir();
    const std::string desc = dir + "/small.txt", out = dir + "/small.map";
    // The temporary stream is closed at the end of this statement, which puts the text on disk
    // before maptool runs. The five "auto" fields stand where SmallMap passes 1, 1, 384, 1 and 2,
    // and the byte comparison holds maptool to those numbers.
    std::ofstream(desc) << "scene 256 /map/m1/t 512 768 0 0 0 auto auto auto 0 auto auto "
                           "/map/b/grass.png,/map/b/sand.png\n"
                           "minimap 64 96 /map/m1/mini.png\n"
                           "background sky 0 0 0 0 0 0 0\n"
                           "grid 1 1 1 2 0 0 1\n"
                           "grid 2 2 1 0 0 0 2\n"
                           "sprite 3 /res/tree.csprite 50 0 0 100 200 164 264 90 2 0.5 1\n"
                           "particle 5 /res/fx.xml 11 10 20 0 0 0 0 0 1 1 3\n"
                           "water pond 0.8 \"3,4;5,6\" 1.5\n"
                           "zonegrid\n"
                           "cell 3 0 1\n"
                           "cell 5 2 4\n";
    const std::string command = std::string(TEST_BIN_DIR) + "/maptool build " + desc + " " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MapFile map;
    std::string error;
    ASSERT_TRUE(Read(file, map, error)) << error;
    ExpectSmallMap(map);
    // The same payload as the test's own writer, byte for byte.
    EXPECT_EQ(file, MapFileBytes(SmallMap().bytes));
}

TEST(MapFileTest, HostileFilesAreRefusedWithTheirReasonAndLeaveTheMapAlone) {
    const std::vector<uint8_t> good = SmallMap().bytes;
    // A payload with no records and empty strings, so that only the tile size, height, width and
    // zone size can cause a refusal.
    const auto withScene = [](int32_t t, int32_t h, int32_t w, int32_t zone) {
        PayloadWriter p;
        p.scene(t, "", h, w, 0, 0, zone, 0, 0, "").miniAndBackground(0, 0, "", "");
        return p;
    };
    std::vector<uint8_t> shortString = withScene(256, 512, 768, 0).bytes;
    PayloadWriter longName;
    // Stops inside the slice prefix: the length claims 1000 bytes and two follow.
    longName.i32(256).u32(1000).raw({'a', 'b'});
    PayloadWriter hugeCount;
    hugeCount.scene(256, "", 512, 768, 0x7fffffff, 0, 0, 0, 0, "").miniAndBackground(0, 0, "", "");
    PayloadWriter negativeCount;
    negativeCount.scene(256, "", 512, 768, 0, -1, 0, 0, 0, "").miniAndBackground(0, 0, "", "");
    // 384 is the right size for this 24 x 16 grid, so the size check passes and the refusal has to
    // come from the 100 bytes actually present.
    PayloadWriter zoneShort = withScene(256, 512, 768, 24 * 16);
    zoneShort.raw(std::vector<uint8_t>(100, 0));
    // The reason is a fragment searched for in the error text, so a file refused on the wrong
    // check still fails the test.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    };
    // Each size sits next to a limit. 60 MiB is under the 64 MiB cap, so that file gets as far as
    // the comparison with the inflated size. With T = 1, 1025 x 1024 is 1,049,600 cells, just over
    // 1,048,576. The cut record ends at byte 70: 65 bytes of scene fields come before the brush
    // list's text, so five of its characters remain.
    const std::vector<Case> cases = {
        {"another magic", MapFileBytes(good, "SMAP"), "magic is not PAMS"},
        {"another version", MapFileBytes(good, "PAMS", 10), "version 10 is not 11"},
        {"declared size too small", MapFileBytes(good, "PAMS", 11, good.size() - 1), "unlike the inflated one"},
        {"declared size too large", MapFileBytes(good, "PAMS", 11, good.size() + 1), "unlike the inflated one"},
        {"declared size far beyond the stream", MapFileBytes(good, "PAMS", 11, 60u << 20), "unlike the inflated one"},
        {"declared size above 64 MiB", MapFileBytes(good, "PAMS", 11, (64u << 20) + 1), "above 64 MiB"},
        {"no header", {'P', 'A', 'M'}, "shorter than its header"},
        {"T of 0", MapFileBytes(withScene(0, 512, 768, 0).bytes), "not positive"},
        {"negative width", MapFileBytes(withScene(256, 512, -1, 0).bytes), "not positive"},
        {"height 0", MapFileBytes(withScene(256, 0, 768, 0).bytes), "not positive"},
        {"too many terrain cells", MapFileBytes(withScene(1, 1025, 1024, 0).bytes), "cells above 1048576"},
        {"a string longer than the payload", MapFileBytes(longName.bytes), "slice prefix length 1000 runs past"},
        {"a count beyond the payload", MapFileBytes(hugeCount.bytes), "sprite count 2147483647 runs past"},
        {"a negative count", MapFileBytes(negativeCount.bytes), "particle count -1 runs past"},
        {"a zone size unlike the grid", MapFileBytes(withScene(256, 512, 768, 7).bytes), "zone size 7 is not 0"},
        {"a zone grid cut short", MapFileBytes(zoneShort.bytes), "zone grid runs past"},
        {"a cut record", MapFileBytes(std::vector<uint8_t>(good.begin(), good.begin() + 70)), "runs past the payload"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one fails; the streamed name
    // tells which it was.
    for (const Case& c : cases) {
        MapFile map;
        map.scene.width = 12345;  // untouched on a refusal
        std::string error;
        EXPECT_FALSE(Read(c.file, map, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(map.scene.width, 12345) << c.what;
    }
    // A grid of exactly 1,048,576 cells is fine.
    MapFile map;
    std::string error;
    EXPECT_TRUE(Read(MapFileBytes(withScene(1, 1024, 1024, 0).bytes), map, error)) << error;
}

TEST(MapFileTest, TheWalkGridFollowsTheLogicCellSizeAndNonPositiveSizesMean32) {
    PayloadWriter p;
    // 12 x 8 zone bytes fit 768 x 512 only when logic cells are 64 pixels wide and high.
    p.scene(256, "", 512, 768, 0, 0, 12 * 8, 0, 0, "").miniAndBackground(0, 0, "", "");
    p.raw(std::vector<uint8_t>(12 * 8, 0));
    const std::vector<uint8_t> file = MapFileBytes(p.bytes);
    MapFile map;
    std::string error;
    EXPECT_TRUE(Read(file, map, error, 64)) << error;
    EXPECT_EQ(map.zoneColumns, 12);
    EXPECT_FALSE(Read(file, map, error, 0));  // 32 x 32 cells want 24 x 16 bytes
    EXPECT_NE(error.find("24 x 16"), std::string::npos) << error;
}

}  // namespace

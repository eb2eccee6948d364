// The map instance with 20,000 tiles: loading the file to LoadTerrianFinish
// against zlib's uncompress of the same payload alone, and panning 8 px per
// frame (microseconds per update) against a brute-force scan of every tile box
// against the camera box that finds the same enter and leave sets.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/scene/CCGameScene.h"
#include "eng/FrameDriver.h"
#include "eng/LookAtCamera.h"
#include "world/CCMapInstance.h"

namespace {

constexpr int kTiles = 20000;
constexpr int kSide = 16384;

// Appends the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A 32-bit length comes first and no terminator follows, so an empty string is just four zero
// bytes.
void PutStr(std::vector<uint8_t>& out, const std::string& s) {
    Put32(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// A payload of kTiles type-2 tiles (no pictures) of 32-96 px scattered over the map.
std::vector<uint8_t> Payload() {
    std::vector<uint8_t> p;
    Put32(p, 256);
    PutStr(p, "/map/b/t");
    Put32(p, kSide);
    Put32(p, kSide);
    for (int i = 0; i < 3; ++i) Put32(p, 0);
    // The same constant bounds the loop that writes the tile records, so the number stated here
    // and the records that follow stay in step.
    Put32(p, kTiles);
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, 0);
    PutStr(p, "");
    Put32(p, 0), Put32(p, 0), PutStr(p, ""), PutStr(p, "");
    for (int i = 0; i < 7; ++i) Put32(p, 0);
    // The fixed seed gives the same tiles on every run, which keeps results comparable. The
    // largest corner is 16284 and the largest size 96, so a box ends at 16380 at most and stays
    // inside the 16384 px map.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> at(0, kSide - 100), size(32, 96);
    for (int i = 0; i < kTiles; ++i) {
        const int x = at(random), y = at(random), s = size(random);
        Put32(p, TERRIAN_RES_ONLY);
        // The names repeat every 50 tiles, so 400 tiles share each resource path.
        PutStr(p, "/res/t" + std::to_string(i % 50) + ".csprite");
        for (int v : {50, 0, 0, x, y, x + s, y + s, 0}) Put32(p, static_cast<uint32_t>(v));
        const float one = 1;
        // The float is written as its raw 32 bits; memcpy gets them without breaking the aliasing
        // rules.
        uint32_t bits;
        std::memcpy(&bits, &one, 4);
        Put32(p, bits), Put32(p, bits), Put32(p, 1);
    }
    return p;
}

// Puts a 12-byte header before the zlib stream: four magic bytes, a 32-bit 11 and the uncompressed
// size. BM_UncompressOnly skips those 12 bytes by a literal, so a change to the header must be
// made there too.
std::vector<uint8_t> File(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> file = {'P', 'A', 'M', 'S'};
    Put32(file, 11);
    Put32(file, static_cast<uint32_t>(payload.size()));
    // compressBound gives the worst case for the buffer. compress2 then overwrites length with the
    // real size, and only that many bytes are appended to the header.
    uLongf length = compressBound(static_cast<uLong>(payload.size()));
    std::vector<uint8_t> stream(length);
    compress2(stream.data(), &length, payload.data(), static_cast<uLong>(payload.size()), 9);
    file.insert(file.end(), stream.begin(), stream.begin() + static_cast<long>(length));
    return file;
}

const std::vector<uint8_t>& ThePayload() {
    static const std::vector<uint8_t> payload = Payload();
    return payload;
}
const std::vector<uint8_t>& TheFile() {
    static const std::vector<uint8_t> file = File(ThePayload());
    return file;
}

void BM_UncompressOnly(benchmark::State& state) {
    std::vector<uint8_t> out(ThePayload().size());
    for (auto _ : state) {
        // uncompress reads the buffer's capacity from length and stores the decoded size in it, so
        // it is set again for each iteration.
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(out.data(), &length, TheFile().data() + 12, static_cast<uLong>(TheFile().size() - 12));
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_LoadToFinish(benchmark::State& state) {
    CCGameScene* scene = CCGameScene::create();
    // The pool is drained in every iteration; this reference keeps the scene alive across those
    // drains until the release after the loop.
    scene->retain();
    for (auto _ : state) {
        // Creating the empty map is kept off the clock; the timed part is reading the file,
        // analysing it and the first update.
        state.PauseTiming();
        CCMapInstance* map = CCMapInstance::create(scene, nullptr);
        state.ResumeTiming();
        MapFile file;
        std::string error;
        ReadMapFile(TheFile().data(), TheFile().size(), 32, 32, file, error);
        map->AnalyseMapInfo(file);
        map->update(0);  // the batch insertion of every box
        benchmark::DoNotOptimize(map->TileCount());
        state.PauseTiming();
        eng::AutoreleasePool::current().drain();  // the old map's teardown is not loading
        state.ResumeTiming();
    }
    scene->release();
    eng::FrameDriver::destroy();
}

void MoveCamera(CCGameScene* scene, float x, float y) {
    // Eye and centre get the same x and y, so the camera keeps looking along z and a move is a
    // pure pan with no tilt.
    scene->getCamera()->setEye(x, y, eng::FrameDriver::kEyeDistance);
    scene->getCamera()->setCenter(x, y, 0);
}

void BM_PanWithBroadPhase(benchmark::State& state) {
    CCGameScene* scene = CCGameScene::create();
    scene->retain();
    CCMapInstance* map = CCMapInstance::create(scene, nullptr);
    map->retain();
    MapFile file;
    std::string error;
    ReadMapFile(TheFile().data(), TheFile().size(), 32, 32, file, error);
    map->AnalyseMapInfo(file);
    float x = 1000;
    MoveCamera(scene, x, 8000);
    // This first update takes the insertion of all boxes and the first set of visible tiles, so
    // the loop times panning alone.
    map->update(0);
    for (auto _ : state) {
        // Goes from 1000 to 15392 in steps of 8, the first value above 15384, then jumps back to
        // 1000, a cycle of 1800 frames. BM_PanBruteForce must use the same path for the two times
        // to be comparable.
        x = x > kSide - 1000 ? 1000 : x + 8;
        MoveCamera(scene, x, 8000);
        map->update(0);
    }
    map->release();
    scene->release();
    eng::AutoreleasePool::current().drain();
    eng::FrameDriver::destroy();
}

// The same pan, every tile box tested against the grown camera box per frame,
// with enter and leave sets kept the same way.
void BM_PanBruteForce(benchmark::State& state) {
    MapFile file;
    std::string error;
    ReadMapFile(TheFile().data(), TheFile().size(), 32, 32, file, error);
    // All tiles start outside, so the first frame counts each tile in view as one change.
    std::vector<char> inside(file.sprites.size(), 0);
    size_t changes = 0;
    float x = 1000;
    for (auto _ : state) {
        x = x > kSide - 1000 ? 1000 : x + 8;
        // Half of a 960 x 640 view plus 128 px on each side: with x at 1008 the box spans 400 to
        // 1616 across and 7552 to 8448 up.
        const float x0 = x - 480 - 128, x1 = x + 480 + 128, y0 = 8000 - 320 - 128, y1 = 8000 + 320 + 128;
        for (size_t i = 0; i < file.sprites.size(); ++i) {
            const TileSpriteInfo& t = file.sprites[i];
            const float bx0 = static_cast<float>(t.x0), bx1 = static_cast<float>(t.x1);
            // Tile y runs down from the top edge while the camera's runs up, so the edges swap as
            // they are flipped: y0 = 100, y1 = 150 becomes 16234 to 16284.
            const float by0 = static_cast<float>(kSide - t.y1), by1 = static_cast<float>(kSide - t.y0);
            // The comparisons are inclusive, so a box that only touches the edge counts as inside.
            const char now = bx0 <= x1 && bx1 >= x0 && by0 <= y1 && by1 >= y0;
            if (now != inside[i]) {
                inside[i] = now;
                ++changes;
            }
        }
    }
    // Using the total keeps the compiler from dropping the scan as dead code.
    benchmark::DoNotOptimize(changes);
}

}  // namespace

BENCHMARK(BM_UncompressOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadToFinish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanWithBroadPhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanBruteForce)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// Terrain streaming while panning 8 px per frame over 64 x 64 cells of 256 px,
// each with a slice and a chunk of 1-4 layers from 8 brushes, drawn into the
// recording back end: visit time and program changes with the chunk sort
// against the same pan without it, and a static camera's frame against a
// panning one. Pictures arrive at once (fake resources, no decoding).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Texture2D.h"
#include "render/RecordingGLBackend.h"
#include "render/RenderContext.h"
#include "render/RenderQueue.h"
#include "resource/obj/BatchLoader.h"
#include "resource/obj/IBatchItemLoader.h"
#include "resource/obj/ResObj.h"
#include "world/CCTerrain.h"

namespace {

// The map is 64 * 256 = 16384 px on a side. Pan's turning point and the stride of 8 are chosen
// against this size, so the camera box stays inside the map.
constexpr int kCells = 64, kCell = 256;

// A resource that is already in the presented state when its constructor returns. It borrows the
// texture without retaining it, so the Stage that made the texture has to outlive its use here.
class InstantPicture : public ResObj {
public:
    InstantPicture(const std::string& name, eng::Texture2D* texture) : ResObj(name, nullptr), texture_(texture) {
        SetLoadState(RES_STATE_PRESENTED);
    }
    eng::Texture2D* texture_;
};

// The constructor takes no reference but the destructor releases one, so the loader takes over the
// reference its creator got from new.
class InstantLoader : public IBatchItemLoader {
public:
    InstantLoader(ResObj* object) : object_(object) {}
    ~InstantLoader() override { object_->release(); }
    ResObj* GetObject() const override { return object_; }

private:
    ResObj* object_;
};

// The members' order matters on teardown: the recorder and then the view are destroyed after the
// destructor's body, so everything released in that body still has a GL context.
struct Stage {
    std::unique_ptr<eng::GLView> view;
    RecordingGLBackend recorder;
    eng::Texture2D* texture = nullptr;
    CCTerrain* terrain = nullptr;
    std::vector<SGridInfo> grid;

    Stage() {
        std::string error;
        view = eng::GLView::createHeadless(64, 64, &error);
        RenderContext::Instance()->setBackend(&recorder);
        const uint8_t white[4] = {255, 255, 255, 255};
        texture = eng::Texture2D::createWithData(white, 1, 1, "white");
        texture->retain();
        // A lambda without captures can still name a static. The assignment is a separate
        // statement because an initializer would run once only, and a later Stage would then hand
        // out the texture of an earlier one.
        static eng::Texture2D* shared;
        shared = texture;
        BatchLoader::SetItemLoaderFactory([](const std::string& name, uint16_t, ResObj::Listner* listener) {
            ResObj* object = new InstantPicture(name, shared);
            // Completion is reported before the factory has even returned, so no picture is ever
            // waiting and the loading path adds no delay to the frames measured.
            listener->OnPreparedCompleted(object);
            listener->Free();
            return new InstantLoader(object);
        });
        // The unchecked cast relies on the factory above being the source of the resources: a
        // factory that makes another type has to change this getter too.
        SetTerrainTextureGetter([](ResObj* object) { return static_cast<InstantPicture*>(object)->texture_; });
        SGlobalTerrainData d;
        d.columns = d.rows = kCells;
        d.cellSize = kCell;
        d.slicePrefix = "/map/bench/t";
        for (int i = 1; i <= 8; ++i) d.brushNames.push_back("/map/b/" + std::to_string(i) + ".png");
        // The fixed seed gives the sorted and the unsorted run the same map, so their counters can
        // be compared.
        std::mt19937 random(5);
        std::uniform_int_distribution<int> brush(1, 8), layers(1, 4);
        // Cell coordinates run from 1 to 64, not from 0, and the records are stored row by row,
        // 4096 in all.
        for (int y = 1; y <= kCells; ++y) {
            for (int x = 1; x <= kCells; ++x) {
                SGridInfo r;
                r.x = static_cast<uint16_t>(x);
                r.y = static_cast<uint16_t>(y);
                const int n = layers(random);
                // Each layer is drawn independently, so a cell may hold the same brush twice.
                // Slots past n keep their default.
                for (int i = 0; i < n; ++i) r.layers[i] = static_cast<uint16_t>(brush(random));
                r.flags = 2;
                grid.push_back(r);
            }
        }
        terrain = CCTerrain::create();
        terrain->retain();
        terrain->setup(d);
        // The records live in a member, so the pointer passed here stays valid for as long as this
        // Stage holds the terrain.
        terrain->loadgrid(grid.data(), static_cast<int>(grid.size()));
    }
    ~Stage() {
        terrain->release();
        texture->release();
        BatchLoader::SetItemLoaderFactory(nullptr);
        SetTerrainTextureGetter(nullptr);
        // The recorder is a member of this object, so the global context must drop its pointer
        // before the recorder is destroyed.
        RenderContext::Instance()->setBackend(nullptr);
        eng::FrameDriver::destroy();
        eng::AutoreleasePool::current().drain();
    }
    // Clearing first makes the recorder hold the calls of exactly one frame, which is what Pan
    // counts afterwards. (x, y) is the low corner of a 960 x 640 box.
    void Frame(float x, float y) {
        recorder.clear();
        terrain->setCameraBox(SweepAndPrune::AABB{{x, y, -0.5f}, {x + 960, y + 640, 0.5f}});
        terrain->visit(eng::Mat4{});
        RenderQueue::Instance()->endFrame();
    }
};

void Pan(benchmark::State& state, bool sort) {
    Stage stage;
    stage.terrain->setSortChunks(sort);
    float x = 0;
    double programs = 0, frames = 0;
    int maxResident = 0;
    for (auto _ : state) {
        // The camera jumps back to 0 once x has passed 16384 - 2000 = 14384. The largest x is
        // 14392, whose right edge at 15352 is still on the map.
        x = x > kCells * kCell - 2000 ? 0 : x + 8;
        stage.Frame(x, 4000);
        programs += static_cast<double>(stage.recorder.callsOf("glUseProgram").size());
        frames += 1;
        maxResident = std::max(maxResident, stage.terrain->lastFrameStats().residentNodes);
    }
    const CCTerrain::TerrainStats& s = stage.terrain->lastFrameStats();
    state.counters["programs/frame"] = programs / frames;
    state.counters["resident_max"] = maxResident;
    // With inclusive ends, last - first + 1 cells are visible and one more is allowed on each
    // side, hence + 3. Columns 10 to 14 give 5 visible and a bound of 7.
    state.counters["resident_bound"] =
        (s.visibleCols[1] - s.visibleCols[0] + 3) * (s.visibleRows[1] - s.visibleRows[0] + 3);
    state.counters["draws"] = RenderQueue::Instance()->lastFrameStats().drawCalls;
}

void BM_PanSorted(benchmark::State& state) {
    Pan(state, true);
}
void BM_PanUnsorted(benchmark::State& state) {
    Pan(state, false);
}

// The box never moves, so from the second iteration on the counter shows the requests of a frame
// that sees the same cells as the one before.
void BM_StaticCamera(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) stage.Frame(4000, 4000);
    state.counters["loadRequests"] = stage.terrain->lastFrameStats().loadRequests;
}

}  // namespace

BENCHMARK(BM_PanSorted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanUnsorted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticCamera)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

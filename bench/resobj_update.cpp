// Per-frame cost of the resource object cache. A manager holds 10,000 presented
// objects; each measured frame 1,000 of them are past their release time
// (throttle off), or only six are released (throttle on). The baseline walks
// and erases the same number of due entries from a plain std::multimap of the
// same size and unloads them. The last benchmark lets 500 objects go at once
// and reports the longest frame while they come due, with and without the
// throttle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Clock.h"
#include "eng/Ref.h"
#include "resource/obj/ResObj.h"
#include "resource/obj/ResObjManager.h"
#include "resource/service/IResLoader.h"
#include "resource/service/IResourceLoadListner.h"

namespace {

constexpr int kCached = 10000;
constexpr int kDuePerFrame = 1000;

// Answers every request when asked, like the service's delivery.
class InstantLoader : public IResLoader {
public:
    uint64_t RequestAsyncLoad(const char*, IResourceLoadListner* listener, unsigned short, ResRequestType,
                              ResHttpRetryType, std::string) override {
        pending_.push_back({next_, listener});
        return next_++;
    }
    void AbortAsyncLoad(uint64_t) override {}
    void DeliverAll() {
        static unsigned char bytes[64] = {};
        for (auto& [id, listener] : pending_) {
            ResLoadInfo info;
            ResetResLoadInfo(info);
            info.data = bytes;
            info.len = sizeof(bytes);
            listener->OperationCompleted(id, info);
            listener->Free();
        }
        pending_.clear();
    }

private:
    std::vector<std::pair<uint64_t, IResourceLoadListner*>> pending_;
    uint64_t next_ = 1;
};

class BenchObj : public ResObj {
public:
    BenchObj(const std::string& name, ResObjManager* manager) : ResObj(name, manager) { SetOwnerCount(1); }
};

class BenchManager : public ResObjManager {
public:
    ResObj* Create(const std::string& name) override {
        if (ResObj* found = GetByName(name)) return found;
        return Adopt(new BenchObj(name, this));
    }
};

// The manager, its loader and a manual clock, installed for one benchmark.
struct Scene {
    Scene() {
        eng::Clock::set(&clock);
        ResObj::SetLoader(&loader);
        srand(1);
    }
    ~Scene() {
        for (ResObj* obj : held) obj->release();
        manager->DestroyAll();
        eng::AutoreleasePool::current().drain();
        manager->release();
        ResObj::SetLoader(nullptr);
        eng::Clock::set(nullptr);
    }
    // Loads count new objects to presented, each held by one user reference.
    void AddHeld(int count) {
        std::vector<ResObj*> fresh;
        for (int i = 0; i < count; ++i) {
            ResObj* obj = nullptr;
            manager->AsyncLoad("/bench/" + std::to_string(next_name++) + ".dat", nullptr, &obj);
            obj->retain();
            fresh.push_back(obj);
        }
        loader.DeliverAll();
        eng::AutoreleasePool::current().drain();
        held.insert(held.end(), fresh.begin(), fresh.end());
    }
    // The oldest count users let go.
    void LetGo(int count) {
        for (int i = 0; i < count && !held.empty(); ++i) {
            held.front()->release();
            held.pop_front();
        }
    }
    void AdvanceMs(uint64_t ms) { clock.advanceMicros(ms * 1000); }
    // One manager update, timed in seconds.
    double TimedUpdate() {
        const auto start = std::chrono::steady_clock::now();
        manager->update(0.016f);
        const auto end = std::chrono::steady_clock::now();
        eng::AutoreleasePool::current().drain();
        return std::chrono::duration<double>(end - start).count();
    }

    eng::ManualClock clock;
    InstantLoader loader;
    BenchManager* manager = new BenchManager;
    std::deque<ResObj*> held;
    int next_name = 0;
};

void BM_ManagerUpdateWithDueReleases(benchmark::State& state) {
    const bool throttled = state.range(0) != 0;
    Scene scene;
    scene.manager->SetDelayMem(throttled ? 1 : 0);
    scene.AddHeld(kCached);
    // Untimed top-up before each frame: as many users let go as objects went last
    // frame, and as many fresh objects come, so 10,000 stay cached and 1,000 due.
    size_t to_top_up = kDuePerFrame;
    size_t released = 0;
    for (auto _ : state) {
        scene.LetGo(int(to_top_up));
        scene.AddHeld(int(to_top_up));
        scene.AdvanceMs(6000);
        const size_t before = scene.manager->ObjectCount();
        state.SetIterationTime(scene.TimedUpdate());
        to_top_up = before - scene.manager->ObjectCount();
        released += to_top_up;
    }
    state.counters["released_per_frame"] = benchmark::Counter(double(released) / double(state.iterations()));
}
BENCHMARK(BM_ManagerUpdateWithDueReleases)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ManagerUpdateNothingDue(benchmark::State& state) {
    Scene scene;
    scene.AddHeld(kCached);
    for (auto _ : state) state.SetIterationTime(scene.TimedUpdate());
}
BENCHMARK(BM_ManagerUpdateNothingDue)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: walking and erasing the due entries (1,000, or the throttle's six)
// of a multimap of the same size, each looked up in a handle map and unloaded
// there (its node and its heap-held name freed), as the manager unloads what
// it releases.
void BM_PlainMultimapWalk(benchmark::State& state) {
    const size_t walk_count = state.range(0) != 0 ? 6 : kDuePerFrame;
    std::multimap<uint64_t, uint32_t> timed;
    std::map<uint32_t, std::unique_ptr<std::string>> objects;
    auto make = [](uint32_t id) { return std::make_unique<std::string>("/res/assets/media/obj" + std::to_string(id) + ".png"); };
    const uint64_t now = 1000000;
    srand(1);
    for (int i = 0; i < kCached; ++i) {
        objects.emplace(uint32_t(i + 1), make(uint32_t(i + 1)));
        const uint64_t spread = uint64_t(rand() % 1000);
        timed.emplace(i < kDuePerFrame ? now - 1 - spread : now + 5000 + spread, uint32_t(i + 1));
    }
    std::vector<std::pair<uint64_t, uint32_t>> walked;
    walked.reserve(kDuePerFrame);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        size_t unloaded = 0;
        while (walked.size() < walk_count && !timed.empty() && timed.begin()->first < now) {
            walked.push_back(*timed.begin());
            timed.erase(timed.begin());
            unloaded += objects.erase(walked.back().second);
        }
        benchmark::DoNotOptimize(unloaded);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Untimed: the unloaded objects come back and fall due again next frame.
        for (const auto& entry : walked) {
            timed.insert(entry);
            objects.emplace(entry.second, make(entry.second));
        }
        walked.clear();
    }
}
BENCHMARK(BM_PlainMultimapWalk)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 500 users let go in one frame; frames 16 ms apart until every object is gone.
void BM_MaxFrameWhile500ComeDue(benchmark::State& state) {
    const bool throttled = state.range(0) != 0;
    double worst = 0;
    int frames = 0;
    for (auto _ : state) {
        Scene scene;
        scene.manager->SetDelayMem(throttled ? 1 : 0);
        scene.AddHeld(kCached);
        const size_t target = scene.manager->ObjectCount() - 500;
        scene.LetGo(500);
        scene.AdvanceMs(4900);
        frames = 0;
        while (scene.manager->ObjectCount() > target) {
            scene.AdvanceMs(16);
            worst = std::max(worst, scene.TimedUpdate());
            ++frames;
        }
        state.SetIterationTime(worst);
    }
    state.counters["max_frame_us"] = worst * 1e6;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_MaxFrameWhile500ComeDue)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

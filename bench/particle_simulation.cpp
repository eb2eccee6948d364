// Particle simulation: one technique with a Point emitter (live time 2, rate =
// quota / 2, so the pool stays full) and the Colour, LinearForce (curved force),
// Scale (curved), Rotation and TextureAnimator affectors, at dt 1/60, 600
// updates after a warm-up, for quotas 1,000, 10,000 and 50,000. Baseline in the
// same run: a plain loop over one contiguous array of plain particle structs
// doing the same expire, emit, affector and motion maths in the same passes.
// Also counted: heap allocations after the warm-up (must be 0), and 8
// techniques of a tenth of the quota each against one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleHelper.h"

namespace {

// Raised by the replaced operator new at the end of the program and read by RunSystem before and
// after a block of updates. It is atomic because operator new can be entered from any thread.
// Memory taken by calling malloc directly does not show up here.
std::atomic<long> g_allocations{0};

constexpr float kDt = 1.0f / 60.0f;
// 180 updates of 1/60 s make 3 s, longer than the 2 s live time, so the first particles have
// expired and their slots are in reuse before anything is measured.
constexpr int kWarmUp = 180;
constexpr int kUpdates = 600;

// Builds the XML for a system of identical techniques. The rate is quota / 2 per second and
// particles live 2 s, so a quota of 1,000 gives 500 per second and settles near 1,000 alive. The
// division is an integer one, so an odd quota settles one lower.
std::string Effect(int quota, int techniques) {
    std::string technique =
        "<Technique><particle_quota>" + std::to_string(quota) +
        "</particle_quota><render type=\"Billboard\"/>"
        "<Emitter type=\"Point\"><emission_rate>" +
        std::to_string(quota / 2) +
        "</emission_rate><live_time>fixed:2</live_time></Emitter>"
        "<Affector type=\"Colour\"><time_colour_list>0 1 1 1 1|1 1 0 0 0</time_colour_list></Affector>"
        "<Affector type=\"LinearForce\"><dyn_force>curve_linear:0 10|1 100</dyn_force></Affector>"
        "<Affector type=\"Scale\"><scale_xyz>curve_linear:0 1|1 30</scale_xyz></Affector>"
        "<Affector type=\"Rotation\"><rot_speed>fixed:90</rot_speed></Affector>"
        "<Affector type=\"TextureAnimator\"><row_num>4</row_num><col_num>4</col_num></Affector></Technique>";
    std::string xml = "<ParticleSystem><cycle_total_time>100</cycle_total_time>";
    for (int i = 0; i < techniques; ++i) xml += technique;
    return xml + "</ParticleSystem>";
}

// Shared body of the two system benchmarks. The benchmark argument is the total quota and is split
// evenly: 10,000 over 8 techniques gives 1,250 each.
void RunSystem(benchmark::State& state, int techniques) {
    const int quota = int(state.range(0)) / techniques;
    const std::string xml = Effect(quota, techniques);
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    CCMyParticleSystem* source = manager->ParseScriptWithData(xml.data(), xml.size(), "bench");
    CCMyParticleSystem* system = CCMyParticleSystem::CopyData(source, nullptr);
    // This reference must be taken before the pool is drained, because it is what keeps the copy
    // alive for the whole run. The release() after the counters gives it back.
    system->retain();
    eng::AutoreleasePool::current().drain();
    // The plain-array baseline sets the same seed, and a fixed seed makes runs repeatable.
    CCParticleHelper::SetRandomSeed(1);
    for (int i = 0; i < kWarmUp; ++i) system->update(kDt);
    long allocations = 0;
    long particleUpdates = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        for (int i = 0; i < kUpdates; ++i) {
            system->update(kDt);
            // Sums live particles after each update, so the rates below are per particle actually
            // alive and not per slot of the quota.
            particleUpdates += system->GetTotalActiveNum();
        }
        allocations += g_allocations.load() - before;
    }
    // kIsRate divides the count by the elapsed time and kInvert flips it to seconds per particle
    // update. 600,000 particle updates in 6 ms come out as 10 ns.
    state.counters["ns_per_particle_update"] =
        benchmark::Counter(double(particleUpdates), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["particle_updates_per_s"] = benchmark::Counter(double(particleUpdates), benchmark::Counter::kIsRate);
    // A total over all iterations, not an average, so a single stray allocation stays visible.
    state.counters["allocations_after_warmup"] = double(allocations);
    state.counters["active"] = system->GetTotalActiveNum();
    system->release();
    manager->DestoryAllTemplateSystem();
}

void BM_Technique(benchmark::State& state) { RunSystem(state, 1); }
void BM_EightTechniques(benchmark::State& state) { RunSystem(state, 8); }

// --- baseline: one contiguous array of plain structs ---

struct Plain {
    // The emit step fills this struct by position, so reordering or inserting a field means
    // changing that initialiser too. ttl counts down while total stays fixed, which makes (total -
    // ttl) / total the age from 0 to 1.
    float px, py, pz, dx, dy, dz;
    float ttl, total, rotation;
    float r, g, b, a;
    float w, h, d;
    float u0, v0, u1, v1;
    bool alive;
};

// Linear curve with keys at 0 and 1, held flat outside them: Curve(0.5, 10, 100) is 55.
float Curve(float t, float y0, float y1) { return y0 + (y1 - y0) * std::clamp(t, 0.0f, 1.0f); }

void BM_PlainArray(benchmark::State& state) {
    const int quota = int(state.range(0));
    std::vector<Plain> pool(static_cast<size_t>(quota));
    for (Plain& p : pool) p.alive = false;
    std::vector<int> freeList;
    freeList.reserve(size_t(quota));
    // Pushed from high to low so that pop_back hands out slot 0 first and the array fills from the
    // front.
    for (int i = quota - 1; i >= 0; --i) freeList.push_back(i);
    float carry = 0;
    const float rate = float(quota / 2);
    CCParticleHelper::SetRandomSeed(1);
    auto update = [&](float dt) -> long {
        int active = 0;
        for (int i = 0; i < quota; ++i) {  // expire
            Plain& p = pool[size_t(i)];
            if (!p.alive) continue;
            // A particle whose ttl equals dt survives with ttl 0. It still counts as active, but
            // the later passes skip it, and the next update expires it.
            if (dt > p.ttl) {
                p.alive = false;
                freeList.push_back(i);
            } else {
                p.ttl -= dt;
                ++active;
            }
        }
        // The fraction of a particle left over is carried on. At 500 per second each update wants
        // about 8.33, so 8 are emitted, then 8, then about 9.
        const float wanted = dt * rate + carry;  // emit
        int n = int(wanted);
        carry = wanted - float(n);
        // Capped by the free slots. Only the fraction is carried, so particles refused by a full
        // pool are not made up later.
        n = std::min(n, int(freeList.size()));
        for (int k = 0; k < n; ++k) {
            Plain& p = pool[size_t(freeList.back())];
            freeList.pop_back();
            const float angle = CCParticleHelper::UnitRandom() * 20 * 0.0174533f;
            // Newborns missed the expire pass of this update, so they enter the passes below at
            // age 0 but still move by a full step.
            p = Plain{0, 0, 0, std::cos(angle) * 30, std::sin(angle) * 30, 0, 2, 2, 0, 1, 1, 1, 1, 64, 64, 64,
                      0, 0, 1, 1, true};
        }
        for (Plain& p : pool) {  // colour
            if (!p.alive || p.ttl <= 0) continue;
            const float age = (p.total - p.ttl) / p.total;
            p.r = 1;
            p.g = 1 - age;
            p.b = 1 - age;
            p.a = 1 - age;
        }
        for (Plain& p : pool) {  // linear force
            if (!p.alive || p.ttl <= 0) continue;
            const float f = Curve((p.total - p.ttl) / p.total, 10, 100);
            // ttl has already been reduced, so the smaller of dt and ttl keeps the last step
            // within the remaining life. The motion pass runs later and uses this new velocity in
            // the same update.
            p.dy -= f * std::min(dt, p.ttl);
        }
        for (Plain& p : pool) {  // scale
            if (!p.alive || p.ttl <= 0) continue;
            const float s = Curve((p.total - p.ttl) / p.total, 1, 30) * std::min(dt, p.ttl);
            p.w = std::max(0.0f, p.w + s);
            p.h = std::max(0.0f, p.h + s);
            p.d = std::max(0.0f, p.d + s);
        }
        for (Plain& p : pool) {  // rotation
            if (!p.alive || p.ttl <= 0) continue;
            p.rotation += 90 * dt;
            // One subtraction is enough, since a step of 1/60 s adds only 1.5 degrees.
            if (p.rotation > 360) p.rotation -= 360;
        }
        for (Plain& p : pool) {  // texture animation
            if (!p.alive || p.ttl <= 0) continue;
            // Each cell of the 4 x 4 sheet shows for 0.2 s. At 1.3 s the step is 6, which is
            // column 2 of row 1, so u0 is 0.5 and v0 is 0.25.
            const int step = std::min(int((p.total - p.ttl) / 0.2f), 15);
            p.u0 = float(step % 4) / 4;
            p.v0 = float(step / 4) / 4;
            p.u1 = p.u0 + 0.25f;
            p.v1 = p.v0 + 0.25f;
        }
        for (Plain& p : pool) {  // motion
            if (!p.alive || p.ttl <= 0) continue;
            const float step = std::min(dt, p.ttl);
            p.px += p.dx * step;
            p.py += p.dy * step;
            p.pz += p.dz * step;
        }
        // Survivors were counted before emission, so the newborns are added here.
        return active + n;
    };
    for (int i = 0; i < kWarmUp; ++i) update(kDt);
    long particleUpdates = 0;
    for (auto _ : state) {
        for (int i = 0; i < kUpdates; ++i) particleUpdates += update(kDt);
        benchmark::DoNotOptimize(pool.data());
    }
    state.counters["ns_per_particle_update"] =
        benchmark::Counter(double(particleUpdates), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A burst: force-emitting 10,000 particles at once into an empty pool.
void BM_Burst(benchmark::State& state) {
    const std::string xml =
        "<ParticleSystem><Technique><particle_quota>10000</particle_quota><render type=\"Billboard\"/>"
        "<Emitter type=\"Point\"><force_emit>true</force_emit><emission_rate>10000</emission_rate></Emitter>"
        "</Technique></ParticleSystem>";
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    CCMyParticleSystem* source = manager->ParseScriptWithData(xml.data(), xml.size(), "burst");
    CCMyParticleSystem* system = CCMyParticleSystem::CopyData(source, nullptr);
    system->retain();
    system->update(kDt);  // grows the pool once
    for (auto _ : state) {
        // The reset is timed together with the update that follows it.
        system->ResetData();
        system->update(kDt);
        benchmark::DoNotOptimize(system->GetTotalActiveNum());
    }
    system->release();
    manager->DestoryAllTemplateSystem();
}

// The time shown is for one iteration of 600 updates, not for a single update.
BENCHMARK(BM_PlainArray)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Technique)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightTechniques)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Burst)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every heap allocation of the process is counted.
void* operator new(size_t size) {
    // Relaxed order is enough because the counter guards no other data.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for running out of memory, so at least
    // one byte is requested.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted exactly once.
void* operator new[](size_t size) { return operator new(size); }
// Memory comes from malloc, so each form of delete, sized or not, has to hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();

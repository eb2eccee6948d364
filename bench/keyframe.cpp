// Keyframe evaluation: ns per GetValue at 4, 16 and 64 keys, linear and spline,
// beside a plain lerp over the same keys (binary search and a four-component
// blend); and one manager update of 1k / 10k running animations with a C++
// setter (the core's own cost), with script setters, and the floor of as many
// bare lua_pcalls of an empty function.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "anim/AnimCoreSAgent.h"
#include "anim/GameAnimationModule.h"
#include "anim/KeyFrameAnimValGetter.h"
#include "eng/FrameDriver.h"
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

std::vector<AnimValue> MakeKeys(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-100, 100);
    std::vector<AnimValue> keys(count);
    for (int i = 0; i < count; ++i) {
        keys[i].time = i * 0.25;
        keys[i].c0 = value(random);
        keys[i].c1 = value(random);
        keys[i].c2 = value(random);
        keys[i].c3 = value(random);
    }
    return keys;
}

// Evaluation times spread over the whole key range, the same for every variant.
std::vector<double> MakeTimes(int keys) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> time(0, (keys - 1) * 0.25);
    std::vector<double> times(4096);
    for (double& t : times) t = time(random);
    return times;
}

void BM_GetValue(benchmark::State& state, bool spline) {
    const int count = static_cast<int>(state.range(0));
    KeyFrameAnimValGetter getter(ADT_VECTOR4, false, spline);
    for (const AnimValue& k : MakeKeys(count)) getter.AddKeyFrame(k);
    const std::vector<double> times = MakeTimes(count);
    size_t i = 0;
    for (auto _ : state) {
        AnimValue v = getter.GetValue(times[i++ & 4095]);
        benchmark::DoNotOptimize(v);
    }
}

void BM_GetValueLinear(benchmark::State& state) { BM_GetValue(state, false); }
void BM_GetValueSpline(benchmark::State& state) { BM_GetValue(state, true); }

// The baseline: what a hand-written lerp over sorted keys costs.
void BM_PlainLerp(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<AnimValue> keys = MakeKeys(count);
    const std::vector<double> times = MakeTimes(count);
    size_t i = 0;
    for (auto _ : state) {
        const double t = times[i++ & 4095];
        auto b = std::lower_bound(keys.begin(), keys.end(), t, [](const AnimValue& k, double x) { return k.time < x; });
        if (b == keys.begin()) b = keys.begin() + 1;
        const AnimValue& a = *(b - 1);
        const double u = (t - a.time) / (b->time - a.time);
        double out[4] = {a.c0 + u * (b->c0 - a.c0), a.c1 + u * (b->c1 - a.c1), a.c2 + u * (b->c2 - a.c2),
                         a.c3 + u * (b->c3 - a.c3)};
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_PlainLerp)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_GetValueLinear)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_GetValueSpline)->Arg(4)->Arg(16)->Arg(64);

class NullSetter : public IAnimValSetter {
public:
    int OnSetValue(const AnimValue& value) override {
        benchmark::DoNotOptimize(value);
        return 0;
    }
};

// One update of N looping four-key animations with a C++ setter: the core alone.
void BM_UpdateCoreSetter(benchmark::State& state) {
    GameAnimationModule* module = GameAnimationModule::Instance();
    const std::vector<AnimValue> keys = MakeKeys(4);
    for (int i = 0; i < state.range(0); ++i) {
        module->CreateAnimationByKeyFrameData(ADT_VECTOR4, true, false, keys, new NullSetter(), 1.0);
    }
    for (auto _ : state) module->AdvanceBy(0.016);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    GameAnimationModule::DestroyInstance();
}

const char* const kEmpty = "function bench_empty(v) end";

// The same with an empty script setter for each animation.
void BM_UpdateScriptSetter(benchmark::State& state) {
    ScriptHost* host = ScriptHost::GetSingleton();
    lua_State* L = host->GetState();
    host->executeString(kEmpty);
    GameAnimationModule* module = GameAnimationModule::Instance();
    AnimCoreSAgent agent;
    agent.Init(module);
    KeyFrameSet set;
    for (const AnimValue& k : MakeKeys(4)) set.AddTimeValue(k.time, k.c0, k.c1, k.c2, k.c3);
    for (int i = 0; i < state.range(0); ++i) {
        lua_getglobal(L, "bench_empty");
        const int handler = ScriptRefFunction(L, -1);
        lua_pop(L, 1);
        agent.CreateKeyAnim(handler, set, true, false, 0);
    }
    for (auto _ : state) module->AdvanceBy(0.016);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    GameAnimationModule::DestroyInstance();
    ScriptHost::DestroySingleton();
    eng::FrameDriver::destroy();
}

// The floor of the script part: N bare protected calls of the empty function.
void BM_BarePcalls(benchmark::State& state) {
    ScriptHost* host = ScriptHost::GetSingleton();
    lua_State* L = host->GetState();
    host->executeString(kEmpty);
    lua_getglobal(L, "bench_empty");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pushnumber(L, i);
            lua_pcall(L, 1, 0, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ScriptHost::DestroySingleton();
    eng::FrameDriver::destroy();
}

BENCHMARK(BM_BarePcalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateCoreSetter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateScriptSetter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

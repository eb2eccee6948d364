// Making systems of a cached effect: Create of 1,000 systems from a cached
// 3-technique template against ParseScriptWithData of the same bytes 1,000
// times, with a bare TinyXML parse of the bytes as the parse floor.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>

#include "eng/Ref.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleDataManager.h"

namespace {

// Systems handled per iteration, so a time of 5 ms per iteration means 5 µs per system.
constexpr int kSystems = 1000;

// Returns the same bytes to all three benchmarks, which keeps their figures comparable. The three
// techniques are identical, and the random and curve values give the parser more than plain
// numbers to read.
std::string ThreeTechniques() {
    std::string xml = "<ParticleSystem><cycle_total_time>2</cycle_total_time>";
    for (int i = 0; i < 3; ++i) {
        xml +=
            "<Technique><particle_quota>100</particle_quota><render type=\"Billboard\"><texture_name>spark.png"
            "</texture_name></render><Emitter type=\"Circle\"><emission_rate>40</emission_rate>"
            "<live_time>random:1,2</live_time><velocity>curve_linear:0 10|1 40</velocity></Emitter>"
            "<Affector type=\"Colour\"><time_colour_list>0 1 1 1 1|1 1 0 0 0</time_colour_list></Affector>"
            "<Affector type=\"Scale\"><scale_xyz>curve_spline:0 1|0.5 20|1 5</scale_xyz></Affector>"
            "<Affector type=\"Rotation\"><rot_speed>fixed:90</rot_speed></Affector></Technique>";
    }
    return xml + "</ParticleSystem>";
}

void BM_CreateFromCachedTemplate(benchmark::State& state) {
    const std::string xml = ThreeTechniques();
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    // Parsed once, outside the timed loop. Create below finds the template by this name, so the
    // two strings must match.
    manager->ParseScriptWithData(xml.data(), xml.size(), "cached");
    for (auto _ : state) {
        for (int i = 0; i < kSystems; ++i) benchmark::DoNotOptimize(CCMyParticleSystem::Create("cached", nullptr));
        // Draining is timed as well. Doing it once per 1,000 creations keeps autoreleased systems
        // from piling up across iterations.
        eng::AutoreleasePool::current().drain();
    }
    manager->DestoryAllTemplateSystem();
    state.SetItemsProcessed(state.iterations() * kSystems);
}

void BM_ParseEveryTime(benchmark::State& state) {
    const std::string xml = ThreeTechniques();
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    for (auto _ : state) {
        for (int i = 0; i < kSystems; ++i) {
            benchmark::DoNotOptimize(manager->ParseScriptWithData(xml.data(), xml.size(), "parsed"));
            // Leaves nothing stored under the name for the next call. The removal is part of the
            // measured time.
            manager->DestoryTemplate("parsed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kSystems);
}

void BM_BareTinyXmlParse(benchmark::State& state) {
    const std::string xml = ThreeTechniques();
    for (auto _ : state) {
        for (int i = 0; i < kSystems; ++i) {
            // A fresh document for each parse, so building and freeing the node tree are both
            // included. No particle objects are made here, which is why this serves as the lower
            // bound for the parsing benchmark.
            TiXmlDocument document;
            document.Parse(xml.c_str());
            benchmark::DoNotOptimize(document.RootElement());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSystems);
}

BENCHMARK(BM_CreateFromCachedTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEveryTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTinyXmlParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

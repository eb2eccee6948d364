// How long CCLog holds its caller while the file target is stuck in a slow
// write, against formatting the same line into a buffer and writing it with
// fprintf + fflush.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "diag/FileLog.h"
#include "diag/Log.h"
#include "diag/LogModule.h"

namespace {

constexpr const char* kFormat = "[bench] frame %d took %.3f ms in %s";

// A file whose every batch takes 200 ms to store, as a stalled SD card would.
class SlowFileLog : public FileLog {
public:
    using FileLog::FileLog;
    void Write(const char* data, size_t length) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        FileLog::Write(data, length);
    }
};

std::string g_dir;

double ElapsedUs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Back to back, far faster than any game logs: the worst case for the buffers.
void BM_CCLogFloodWithSlowTarget(benchmark::State& state) {
    double slowest = 0;
    int frame = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CCLog(4, kFormat, ++frame, 16.667, "GameScene::update");
        slowest = std::max(slowest, ElapsedUs(start));
    }
    state.counters["slowest_us"] = slowest;
}

// A busy frame: 50 lines, then the rest of a 1 ms frame spent elsewhere (not timed).
void BM_CCLogPerFrameWithSlowTarget(benchmark::State& state) {
    constexpr int kLinesPerFrame = 50;
    double slowest = 0;
    int frame = 0;
    for (auto _ : state) {
        auto frameStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kLinesPerFrame; ++i) {
            auto start = std::chrono::steady_clock::now();
            CCLog(4, kFormat, ++frame, 16.667, "GameScene::update");
            slowest = std::max(slowest, ElapsedUs(start));
        }
        state.SetIterationTime(ElapsedUs(frameStart) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["slowest_us"] = slowest;
    state.SetItemsProcessed(state.iterations() * kLinesPerFrame);
}

void BM_SnprintfIntoBuffer(benchmark::State& state) {
    double slowest = 0;
    int frame = 0;
    char line[4096];
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        snprintf(line, sizeof(line), kFormat, ++frame, 16.667, "GameScene::update");
        benchmark::DoNotOptimize(line);
        slowest = std::max(slowest, ElapsedUs(start));
    }
    state.counters["slowest_us"] = slowest;
}

void BM_FprintfAndFflush(benchmark::State& state) {
    FILE* file = fopen((g_dir + "/direct.log").c_str(), "w");
    double slowest = 0;
    int frame = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        fprintf(file, kFormat, ++frame, 16.667, "GameScene::update");
        fputc('\n', file);
        fflush(file);
        slowest = std::max(slowest, ElapsedUs(start));
    }
    fclose(file);
    state.counters["slowest_us"] = slowest;
}

BENCHMARK(BM_CCLogFloodWithSlowTarget)->MinTime(1.0);
BENCHMARK(BM_CCLogPerFrameWithSlowTarget)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_SnprintfIntoBuffer);
BENCHMARK(BM_FprintfAndFflush);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/bench_log_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;

    LogModule module;
    module.SetTargetFactory([](const std::string& target, bool keepOld) -> std::unique_ptr<ILogImpl> {
        if (target == "0" || target == "1") return nullptr;
        return std::make_unique<SlowFileLog>(target, keepOld);
    });
    module.Init();
    CCOpenLog(&module, g_dir.c_str());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    CCCloseLog();
    module.Release();
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
    return 0;
}

// Resource records: building a RealPathInfo (normalize + six hashes) against
// std::hash of the same strings, and the block cipher's throughput against zlib
// inflate of the same size and a plain memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "resource/DataDeflate.h"
#include "resource/DataEncrypt.h"
#include "resource/RealPathInfo.h"

namespace {

// 1024 distinct 40-byte virtual paths.
const std::vector<std::string>& Paths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        std::mt19937 rng(1);
        for (int i = 0; i < 1024; ++i) {
            // The index makes each path distinct. With its slash the prefix is 16 to 19
            // characters; padding to 36 and adding ".png" gives 40 for every path, so length does
            // not vary between iterations.
            std::string p = "/res/ui/panel_" + std::to_string(i) + "/";
            while (p.size() < 36)
                p.push_back(char('a' + rng() % 26));
            out.push_back(p + ".png");
        }
        return out;
    }();
    return paths;
}

void BM_GetRealPathInfo(benchmark::State& state) {
    const auto& paths = Paths();
    RealPathInfo info;
    size_t i = 0;
    for (auto _ : state) {
        // The mask 1023 wraps the index and works only because there are exactly 1024 paths, a
        // power of two. It is cheaper than a division, which would weigh on so short an operation.
        MakeRealPathInfo(paths[i++ & 1023], info);
        benchmark::DoNotOptimize(info.hash);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetRealPathInfo)->Iterations(1000000);

void BM_StdHashBaseline(benchmark::State& state) {
    const auto& paths = Paths();
    std::hash<std::string> hasher;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hasher(paths[i++ & 1023]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdHashBaseline)->Iterations(1000000);

// 16 * 1,048,576 = 16,777,216 bytes, the amount each throughput benchmark counts per iteration.
constexpr size_t kCipherBytes = 16u << 20;

std::vector<unsigned char> Payload() {
    std::vector<unsigned char> out(kCipherBytes);
    // Repeats a 37-character line without its terminator. Such regular text compresses very well,
    // so the inflate figure reflects long matches rather than varied input.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = "local value = table.concat(parts) -- "[i % 37];
    return out;
}

void BM_DecryptDataAsWow16MiB(benchmark::State& state) {
    std::vector<unsigned char> data = Payload();
    for (auto _ : state) {
        // Works in place, and the buffer is not restored: each iteration processes what the
        // previous one left. The contents are never checked, since only speed matters here.
        DataEncrypt::DecryptDataAsWow(data.data(), data.size(), 0x3C5A7E91);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
}
BENCHMARK(BM_DecryptDataAsWow16MiB)->Unit(benchmark::kMillisecond);

void BM_InflatePeer16MiB(benchmark::State& state) {
    std::vector<unsigned char> plain = Payload();
    std::vector<unsigned char> stored(DataDeflate::Bound(plain.size()));
    // Compression happens once, before the loop, and the buffer is trimmed to the real stream
    // length that Inflate is given.
    stored.resize(size_t(DataDeflate::Deflate(stored.data(), stored.size(), plain.data(), plain.size())));
    std::vector<unsigned char> out(plain.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(DataDeflate::Inflate(stored.data(), stored.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    // Counts decoded bytes, not compressed ones, so the rate compares with the cipher and memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
}
BENCHMARK(BM_InflatePeer16MiB)->Unit(benchmark::kMillisecond);

void BM_MemcpyLimit16MiB(benchmark::State& state) {
    std::vector<unsigned char> src = Payload();
    // Allocated and zeroed before the loop, so that first-touch page costs stay out of the copy.
    std::vector<unsigned char> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
}
BENCHMARK(BM_MemcpyLimit16MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

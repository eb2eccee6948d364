// Decoding a difference list of 100,000 records (decipher, inflate, read every
// record) against the floor that any reader of the same list pays: zlib's
// uncompress of the same stream. The middle case deciphers and inflates without
// reading records, so the gap splits into cipher and record cost. The ratio of
// the full decode to uncompress is printed at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "resource/DataDeflate.h"
#include "resource/DataEncrypt.h"
#include "update/DiffList.h"

namespace {

// Measures three growing amounts of work on one list: inflating, deciphering plus inflating, and
// the full decode into records. Data() builds the list once and also keeps its deciphered stream,
// so each benchmark starts from the form it needs. The benchmarks report the same bytes and items
// per iteration through SetRates, which makes their rates comparable. RatioReporter collects their
// times as they finish, and main hands it to the library so that its Finalize can print the
// ratios.
constexpr int kRecords = 100000;

struct Fixture {
    std::vector<unsigned char> list;
    std::vector<unsigned char> stream;  // the deciphered zlib stream
    // Taken from the list header; sizes the output buffers and is the length each inflation must
    // produce.
    size_t plainSize = 0;
};

const Fixture& Data() {
    static const Fixture fixture = [] {
        std::vector<LoadingFileInfo> files;
        files.reserve(kRecords);
        // Four groups of eight hex digits and the terminating zero make 33.
        char md5[33];
        for (int i = 0; i < kRecords; ++i) {
            std::snprintf(md5, sizeof md5, "%08x%08x%08x%08x", i * 2654435761u, i ^ 0x5bd1e995, i * 40503u, ~i);
            // Each field is derived from i, so every run builds the same list. For i = 8 the first
            // value is 1 + 8 % 5 = 4; for multiples of 7 it is 0.
            files.push_back({i % 7 == 0 ? 0 : 1 + i % 5, 1024 + i % 40000,
                             "/assets/media/dir_" + std::to_string(i % 97) + "/file_" + std::to_string(i) + ".png",
                             md5});
        }
        Fixture f;
        // BM_DiffListDecode must pass the same 2 and the same key as used here.
        f.list = DiffList::Encode(files, 2, DiffList::kDefaultKey);
        DiffList::Header header;
        DiffList::ReadHeader(f.list.data(), f.list.size(), header);
        f.plainSize = header.plain_size;
        f.stream.assign(f.list.begin() + DiffList::kHeaderSize, f.list.end());
        // Deciphers the copy in place; f.list stays enciphered for the other two benchmarks.
        DataEncrypt::DecryptDataAsWow(f.stream.data(), f.stream.size(), DiffList::kDefaultKey);
        return f;
    }();
    return fixture;
}

void SetRates(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * int64_t(Data().plainSize));
}

void BM_ZlibUncompress(benchmark::State& state) {
    const Fixture& f = Data();
    std::vector<unsigned char> plain(f.plainSize);
    for (auto _ : state) {
        // uncompress reads the capacity from length and overwrites it with the size produced, so
        // it is set anew each time.
        uLongf length = uLongf(plain.size());
        int rc = uncompress(plain.data(), &length, f.stream.data(), uLong(f.stream.size()));
        if (rc != Z_OK || length != f.plainSize) state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(plain.data());
    }
    SetRates(state);
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

void BM_DecipherAndInflate(benchmark::State& state) {
    const Fixture& f = Data();
    std::vector<unsigned char> packed(f.stream.size());
    std::vector<unsigned char> plain(f.plainSize);
    for (auto _ : state) {
        // Writes to a separate buffer, so the source stays enciphered and each iteration does the
        // same work.
        DataEncrypt::DecryptDataAsWow(f.list.data() + DiffList::kHeaderSize, packed.data(), packed.size(),
                                      DiffList::kDefaultKey);
        if (DataDeflate::Inflate(packed.data(), packed.size(), plain.data(), plain.size()) != int64_t(f.plainSize))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(plain.data());
    }
    SetRates(state);
}
BENCHMARK(BM_DecipherAndInflate)->Unit(benchmark::kMillisecond);

void BM_DiffListDecode(benchmark::State& state) {
    const Fixture& f = Data();
    std::vector<LoadingFileInfo> files;
    for (auto _ : state) {
        // The vector is reused between iterations. The size check would fail from the second one
        // on if Decode appended to earlier records.
        if (DiffList::Decode(f.list.data(), f.list.size(), 2, DiffList::kDefaultKey, files) != DiffList::Error::kOk ||
            files.size() != size_t(kRecords))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(files.data());
    }
    SetRates(state);
}
BENCHMARK(BM_DiffListDecode)->Unit(benchmark::kMillisecond);

// Keeps the mean time per iteration of every run, for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as means and failed runs are left out. With repetitions, the last
            // one replaces those before it.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The keys are the registered names. An option that adds a suffix to a name, such as
        // MinTime, would make the lookup yield 0. A floor of 0, as when that benchmark was
        // filtered out, prints no ratio and avoids dividing by zero.
        double floor = times_["BM_ZlibUncompress"];
        if (floor <= 0) return;
        // The times are in the unit of each run, so the three registrations must share one: 30 ms
        // over 20 ms prints 1.50x.
        std::printf("decipher+inflate / uncompress: %.2fx\n", times_["BM_DecipherAndInflate"] / floor);
        std::printf("full decode (%d records) / uncompress: %.2fx  (plain body %zu bytes, packed %zu)\n", kRecords,
                    times_["BM_DiffListDecode"] / floor, Data().plainSize, Data().stream.size());
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

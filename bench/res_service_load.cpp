// The resource service's overhead on local loads: 10,000 small entries of a
// database pack requested at once, with update() called back to back, timed
// from the first request to the last delivery; against a plain ReadFile loop
// over the same pack in the same run. The service is asked twice: with native
// listeners, and from a script through CCEngineScriptHelp:RequestAsyncLoad
// with one Lua handler per request. Also reported: the time of each update()
// that delivered something (p50/p99/max), which the frame budget bounds.
//
// A plain program (no Google Benchmark loop): one measurement is a whole batch
// of 10,000 deliveries, and the ratio between the rows is the result.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "resource/MemTool.h"
#include "resource/RealPathInfo.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResService.h"
#include "script/ScriptHost.h"
#include "plain_flags.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 10000;
constexpr size_t kEntrySize = 200;
constexpr int kRounds = 3;  // best of, after one warm-up round

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Round {
    double seconds = 0;
    double submitSeconds = 0;  // the requests alone, before the first update
    std::vector<double> updateMicros;  // updates that delivered at least one entry
    size_t updates = 0;
};

// Counts deliveries; the service frees it.
class CountingListener final : public IResourceLoadListner {
public:
    explicit CountingListener(int* delivered, uint64_t* bytes) : delivered_(delivered), bytes_(bytes) {}
    void OperationCompleted(unsigned long long, ResLoadInfo& info) override {
        ++*delivered_;
        if (info.result == RES_LOAD_SUCCESS) *bytes_ += info.len;
    }
    void Free() override { delete this; }

private:
    int* delivered_;
    uint64_t* bytes_;
};

std::vector<std::string> EntryPaths() {
    std::vector<std::string> paths;
    paths.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) paths.push_back("/bench/entry_" + std::to_string(i) + ".bin");
    return paths;
}

// The baseline: what the loader thread itself does per entry, in a loop.
Round DirectRound(BaseFilePack& pack, const std::vector<std::string>& paths) {
    Round round;
    uint64_t bytes = 0;
    const auto start = Clock::now();
    for (const std::string& path : paths) {
        RealPathInfo info;
        MakeRealPathInfo(path, info);
        ResLoadInfo load = pack.ReadFile(info);
        bytes += load.len;
        MemTool::FreeResLoadInfo(load);
    }
    round.seconds = Seconds(Clock::now() - start);
    if (bytes != uint64_t(kEntries) * kEntrySize) std::fprintf(stderr, "direct read lost bytes\n");
    return round;
}

// Calls update() back to back until delivered() reaches the batch size.
template <class Delivered>
void UpdateUntilDone(ResService& service, Round& round, Delivered delivered) {
    while (delivered() < kEntries) {
        const int before = delivered();
        const auto start = Clock::now();
        service.update(0.016f);
        const auto spent = Clock::now() - start;
        ++round.updates;
        if (delivered() > before) round.updateMicros.push_back(Micros(spent));
    }
}

Round ServiceRound(ResService& service, const std::vector<std::string>& paths) {
    Round round;
    int delivered = 0;
    uint64_t bytes = 0;
    const auto start = Clock::now();
    for (const std::string& path : paths)
        service.RequestAsyncLoad(path.c_str(), new CountingListener(&delivered, &bytes), 1, RES_REQUEST_LOCAL,
                                 RES_HTTP_RETRY_NONE, "");
    round.submitSeconds = Seconds(Clock::now() - start);
    UpdateUntilDone(service, round, [&] { return delivered; });
    round.seconds = Seconds(Clock::now() - start);
    if (bytes != uint64_t(kEntries) * kEntrySize) std::fprintf(stderr, "service delivery lost bytes\n");
    return round;
}

Round ScriptRound(ResService& service, ScriptHost& host) {
    Round round;
    const auto start = Clock::now();
    host.executeString(
        "delivered, failed = 0, 0\n"
        "local H = CCEngineScriptHelp\n"
        "local function handler(result) delivered = delivered + 1; if result ~= 0 then failed = failed + 1 end end\n"
        "for i = 0, 9999 do H:RequestAsyncLoad('/bench/entry_' .. i .. '.bin', handler, 1) end");
    round.submitSeconds = Seconds(Clock::now() - start);
    int delivered = 0;
    UpdateUntilDone(service, round, [&] {
        // Read back only when an update may have delivered; a global lookup per frame.
        host.getLuaVariable("s>i", "delivered", &delivered);
        return delivered;
    });
    round.seconds = Seconds(Clock::now() - start);
    int failed = 0;
    host.getLuaVariable("s>i", "failed", &failed);
    if (failed != 0) std::fprintf(stderr, "script deliveries failed: %d\n", failed);
    return round;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

template <class Run>
Round Best(Run run) {
    run();  // warm-up: page cache, statement cache, allocator
    Round best;
    for (int i = 0; i < kRounds; ++i) {
        Round round = run();
        if (i == 0 || round.seconds < best.seconds) best = std::move(round);
    }
    return best;
}

void PrintRow(const char* name, const Round& round, double directRate) {
    const double rate = kEntries / round.seconds;
    if (round.updateMicros.empty()) {
        std::printf("%-34s %12.0f %8.2fx %10s %10s %10s %10s %8s\n", name, rate, rate / directRate, "-", "-", "-",
                    "-", "-");
        return;
    }
    std::printf("%-34s %12.0f %8.2fx %10.1f %10.0f %10.0f %10.0f %8zu\n", name, rate, rate / directRate,
                round.submitSeconds * 1e3,
                Percentile(round.updateMicros, 0.5), Percentile(round.updateMicros, 0.99),
                *std::max_element(round.updateMicros.begin(), round.updateMicros.end()), round.updates);
}

}  // namespace

int main(int argc, char** argv) {
    if (!AcceptBenchmarkFlags(argc, argv)) return 2;
    const char* base = std::getenv("BENCH_DIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench_res_service_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = buffer.data();
    // The script host finds loose scripts relative to the working directory.
    fs::create_directories(root + "/cwd");
    fs::current_path(root + "/cwd");

    ResService* service = ResService::sharedResService();
    service->SetGameRootPath(root);
    service->AddSqliteFilePack("/bench", "bench");
    BaseFilePack* pack = service->GetFilePack("bench");
    const std::vector<std::string> paths = EntryPaths();
    const std::string bytes(kEntrySize, 'r');
    for (const std::string& path : paths) {
        RealPathInfo info;
        MakeRealPathInfo(path, info);
        if (!pack->WriteFile(info, reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), 1, "")) {
            std::fprintf(stderr, "cannot fill the pack at %s\n", root.c_str());
            return 1;
        }
    }
    service->Start();
    ScriptHost* host = ScriptHost::GetSingleton();
    host->SetResourceRoot(root);

    const Round direct = Best([&] { return DirectRound(*pack, paths); });
    const Round native = Best([&] { return ServiceRound(*service, paths); });
    const Round script = Best([&] { return ScriptRound(*service, *host); });

    const double directRate = kEntries / direct.seconds;
    std::printf("%d entries of %zu bytes, best of %d rounds; each request record is %zu bytes\n", kEntries,
                kEntrySize, kRounds, sizeof(ResLoadInfo));
    std::printf("%-34s %12s %9s %10s %10s %10s %10s %8s\n", "", "files/s", "ratio", "submit ms", "p50 us", "p99 us",
                "max us", "updates");
    PrintRow("ReadFile loop (baseline)", direct, directRate);
    PrintRow("RequestAsyncLoad + update", native, directRate);
    PrintRow("script RequestAsyncLoad + update", script, directRate);
    std::printf("target: service rate >= 0.50x the ReadFile loop (per-update times: updates that delivered)\n");

    service->Stop();
    service->release();
    ScriptHost::DestroySingleton();
    std::error_code ignored;
    fs::current_path("/");
    fs::remove_all(root, ignored);
    return 0;
}

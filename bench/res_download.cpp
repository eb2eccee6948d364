// Download throughput of the resource service against what the link allows, in
// one run and against the same server:
//   (1) 1,000 files of 100 KiB, listed in a database pack's version list and
//       missing locally, requested as kind-2 loads; 5 download threads fetch
//       them over kept connections and store them into the pack, and update()
//       is called back to back until the last delivery;
//   (2) 5 threads, each looping a plain HttpRequester over its share of the
//       same 1,000 URLs (nothing checked or stored);
//   (3) loopback TCP in this process: one connection streaming 1 GiB (and five
//       connections sharing it), the physical limit of (1) and (2).
// The server is the in-process keep-alive test server (a thread per
// connection); when nginx is installed the same rows are repeated against it,
// which shows whether the in-process server limits the figures. Also reported:
// the same 1,000 files written into a fresh pack by one thread (the storing
// part of (1) alone), (1) with a loose-file pack in place of the database, and
// the same URLs as plain HTTP requests through the service (nothing stored).
//
// A plain program (no Google Benchmark loop): one measurement is a whole batch
// of 1,000 files, and the ratios between the rows are the result.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/resource/ResTestServer.h"
#include "http/IHttpRequester.h"
#include "resource/HttpRequestInfo.h"
#include "resource/MemTool.h"
#include "resource/PathTool.h"
#include "resource/RealPathInfo.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/IResourceLoadListner.h"
#include "resource/service/ResService.h"
#include "util/Md5.h"
#include "plain_flags.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 1000;
constexpr size_t kFileBytes = 100 * 1024;
constexpr int kThreads = 5;
constexpr int kVersion = 1;
constexpr int kRounds = 5;  // after one warm-up round
constexpr int kShortRounds = 25;  // for the batches that take a few ms
constexpr size_t kLoopbackBytes = size_t(1) << 30;
constexpr int kLoopbackRounds = 3;
constexpr const char* kPackName = "dl";
constexpr const char* kUrlDir = "/cdn";  // the server path of the remote URL root

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string FilePath(int i) { return "/dl/file_" + std::to_string(i) + ".bin"; }

// Incompressible bytes, different for every file.
std::string FileBytes(int i) {
    std::string bytes(kFileBytes, '\0');
    uint64_t seed = 0x9E3779B97F4A7C15ull * uint64_t(i + 1);
    for (size_t at = 0; at < bytes.size(); ++at) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        bytes[at] = char(seed >> 24);
    }
    return bytes;
}

// A fresh directory below BENCH_DIR (or /tmp), removed with its contents.
class TempRoot {
public:
    TempRoot() {
        const char* base = std::getenv("BENCH_DIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench_res_download_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~TempRoot() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

private:
    std::string path_;
};

bool WriteWhole(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

void PutU32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i)));
}

// A version list with names listing every file at kVersion: "WVF" in a 72-byte
// header, count, has-names flag, 16-byte records, then 256-byte names.
std::string VersionList() {
    std::string bytes("WVF", 3);
    bytes.resize(72, '\0');
    PutU32(bytes, kFiles);
    PutU32(bytes, 1);
    for (int i = 0; i < kFiles; ++i) {
        const PathHashInfo hash = PathTool::GetPathHashInfo(FilePath(i));
        PutU32(bytes, hash.hash0);
        PutU32(bytes, hash.hash1);
        PutU32(bytes, hash.hash2);
        PutU32(bytes, kVersion);
    }
    for (int i = 0; i < kFiles; ++i) {
        std::string name = FilePath(i);
        name.resize(256, '\0');
        bytes += name;
    }
    return bytes;
}

// Debian's nginx on a free loopback port serving a directory, started and
// stopped by this process (by its own child's id).
class NginxServer {
public:
    static bool Installed() { return access(kBinary, X_OK) == 0; }

    // Serves root/www; false when nginx does not start listening.
    bool Start(const std::string& root) {
        dir_ = root;
        fs::create_directories(dir_ + "/tmp");
        for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
            port_ = ResTestServer::ClosedPort();
            if (!WriteWhole(dir_ + "/nginx.conf", Config())) return false;
            const std::string conf = dir_ + "/nginx.conf";
            const std::string errorLog = dir_ + "/error.log";
            pid_ = fork();
            if (pid_ == 0) {
                execl(kBinary, kBinary, "-p", dir_.c_str(), "-c", conf.c_str(), "-e", errorLog.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid_ > 0 && !WaitListening()) Stop();
        }
        return pid_ > 0;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    ~NginxServer() { Stop(); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    static constexpr const char* kBinary = "/usr/sbin/nginx";

    std::string Config() const {
        std::string user;
        if (geteuid() == 0) user = "user root root;\n";
        return "daemon off;\nmaster_process on;\nworker_processes " + std::to_string(kThreads) + ";\n" + user +
               "pid " + dir_ + "/nginx.pid;\nerror_log " + dir_ + "/error.log warn;\n"
               "events { worker_connections 256; }\n"
               "http {\n access_log off;\n"
               " client_body_temp_path " + dir_ + "/tmp/body;\n proxy_temp_path " + dir_ + "/tmp/proxy;\n"
               " fastcgi_temp_path " + dir_ + "/tmp/fastcgi;\n uwsgi_temp_path " + dir_ + "/tmp/uwsgi;\n"
               " scgi_temp_path " + dir_ + "/tmp/scgi;\n default_type application/octet-stream;\n"
               " sendfile on;\n tcp_nopush on;\n keepalive_timeout 65;\n keepalive_requests 100000;\n"
               " server { listen 127.0.0.1:" + std::to_string(port_) + "; root " + dir_ + "/www; }\n}\n";
    }
    bool WaitListening() {
        for (int waited = 0; waited < 5000; waited += 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(uint16_t(port_));
            const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// One measured batch.
struct Round {
    double seconds = 0;
    uint64_t bytes = 0;
    int files = 0;
    int failures = 0;
};

// Counts deliveries and checks each one; the service frees it.
class CheckingListener final : public IResourceLoadListner {
public:
    explicit CheckingListener(Round* round) : round_(round) {}
    void OperationCompleted(unsigned long long, ResLoadInfo& info) override {
        if (info.result == RES_LOAD_SUCCESS && info.len == kFileBytes) {
            ++round_->files;
            round_->bytes += info.len;
        } else {
            ++round_->failures;
        }
    }
    void Free() override { delete this; }

private:
    ~CheckingListener() = default;
    Round* round_;
};

// Where the service stores the files; kNone asks for plain HTTP requests (kind 1)
// of the same URLs, which are delivered and not stored.
enum class PackKind { kDatabase, kLoose, kNone };

// A kind-1 request of url with the query a resource download carries.
HttpRequestInfo PlainRequest(const std::string& url) {
    HttpRequestInfo info;
    ResetHttpRequestInfo(info);
    SetHttpRequestUrl(info, url.c_str());
    SetHttpRequestFileName(info, url.substr(url.rfind('/') + 1).c_str());
    AddHttpRequestPair(info, "v1", std::to_string(kVersion).c_str());
    return info;
}

// (1): a fresh game root and service per round, so every file is missing locally.
Round ServiceRound(const std::string& remoteRoot, const std::vector<std::string>& md5s,
                   PackKind kind = PackKind::kDatabase) {
    Round round;
    TempRoot root;
    if (!root.ok() || !WriteWhole(root / (std::string("version/remote/") + kPackName + ".wvf"), VersionList())) {
        round.failures = kFiles;
        return round;
    }
    fs::create_directories(root / "tmp");
    auto* service = new ResService(1);
    service->SetGameRootPath(root.path());
    service->SetGameTempRootPath(root / "tmp");
    service->SetRemoteUrlPath(remoteRoot);
    if (kind == PackKind::kDatabase) service->AddSqliteFilePack("/dl", kPackName);
    if (kind == PackKind::kLoose) service->AddRawFilePack("/dl", kPackName);
    service->Start();
    service->StartHttpThread(kThreads);

    std::vector<HttpRequestInfo> plain;
    if (kind == PackKind::kNone)
        for (int i = 0; i < kFiles; ++i) plain.push_back(PlainRequest(remoteRoot + FilePath(i).substr(1)));

    const auto start = Clock::now();
    for (int i = 0; i < kFiles; ++i) {
        auto* listener = new CheckingListener(&round);
        if (kind == PackKind::kNone)
            service->AsyncHttpRequest(plain[size_t(i)], listener, false, nullptr, false, RES_HTTP_RETRY_NONE, "");
        else
            service->RequestAsyncLoad(FilePath(i).c_str(), listener, 1, RES_REQUEST_PACK_OR_HTTP,
                                      RES_HTTP_RETRY_NONE, md5s.empty() ? std::string() : md5s[size_t(i)]);
    }
    const auto deadline = start + std::chrono::seconds(120);
    while (round.files + round.failures < kFiles && Clock::now() < deadline) service->update(0.016f);
    round.seconds = Seconds(Clock::now() - start);
    round.failures += kFiles - round.files - round.failures;

    // The last file must now be served from the pack.
    if (kind != PackKind::kNone) {
        BaseFilePack* pack = service->GetFilePack(kPackName);
        RealPathInfo info;
        MakeRealPathInfo(FilePath(kFiles - 1), info);
        ResLoadInfo stored = pack ? pack->ReadFile(info) : ResLoadInfo{};
        if (!pack || stored.result != RES_LOAD_SUCCESS || stored.len != kFileBytes) ++round.failures;
        if (pack) MemTool::FreeResLoadInfo(stored);
    }

    service->Stop();
    service->release();
    return round;
}

// (2): thread t fetches files t, t + 5, ... on its own kept connection, as a
// download thread would ask for them.
Round LoopsRound(const std::string& base) {
    Round round;
    std::atomic<uint64_t> bytes{0};
    std::atomic<int> files{0}, failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            IHttpRequester* requester = IHttpRequester::Create();
            requester->Reset(base.c_str());
            const std::string version = std::to_string(kVersion);
            for (int i = t; i < kFiles; i += kThreads) {
                const std::string path = FilePath(i).substr(1);
                RequestSetting setting;
                setting.path = path.c_str();
                setting.timeout = 900000;
                setting.query_pairs[0] = {"v1", version.c_str()};
                const int code = requester->Request(setting);
                if (code == kHttpOk && requester->GetContentLen() == int64_t(kFileBytes)) {
                    bytes += uint64_t(requester->GetContentLen());
                    ++files;
                } else {
                    ++failures;
                }
            }
            IHttpRequester::Dettory(requester);
        });
    for (std::thread& thread : threads) thread.join();
    round.seconds = Seconds(Clock::now() - start);
    round.bytes = bytes;
    round.files = files;
    round.failures = failures;
    return round;
}

// A connected loopback TCP pair: {client, server}, or {-1, -1}.
std::pair<int, int> LoopbackPair() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return {-1, -1};
    }
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(client);
        close(listener);
        return {-1, -1};
    }
    const int server = accept(listener, nullptr, nullptr);
    close(listener);
    return {client, server};
}

// (3): kLoopbackBytes split over connections, each streamed by a sender thread
// in 1 MiB sends and drained by a receiver thread with 256 KiB receives.
Round LoopbackRound(int connections) {
    Round round;
    std::vector<std::pair<int, int>> pairs;
    for (int c = 0; c < connections; ++c) pairs.push_back(LoopbackPair());
    const size_t share = kLoopbackBytes / size_t(connections);
    std::atomic<uint64_t> received{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (const auto& [client, server] : pairs) {
        if (client < 0 || server < 0) continue;
        threads.emplace_back([fd = server, share] {
            std::vector<char> chunk(1 << 20, 'x');
            for (size_t sent = 0; sent < share;) {
                const ssize_t n = send(fd, chunk.data(), std::min(chunk.size(), share - sent), MSG_NOSIGNAL);
                if (n <= 0) return;
                sent += size_t(n);
            }
        });
        threads.emplace_back([fd = client, share, &received] {
            std::unique_ptr<char[]> buffer(new char[256 * 1024]);
            size_t got = 0;
            while (got < share) {
                const ssize_t n = recv(fd, buffer.get(), 256 * 1024, 0);
                if (n <= 0) break;
                got += size_t(n);
            }
            received += got;
        });
    }
    for (std::thread& thread : threads) thread.join();
    round.seconds = Seconds(Clock::now() - start);
    round.bytes = received;
    round.failures = received == share * size_t(connections) ? 0 : 1;
    for (const auto& [client, server] : pairs) {
        if (client >= 0) close(client);
        if (server >= 0) close(server);
    }
    return round;
}

// The storing part of (1) alone: the same files written into a fresh pack by one thread.
Round StoreRound(const std::vector<std::string>& bodies) {
    Round round;
    TempRoot root;
    auto* service = new ResService(1);
    service->SetGameRootPath(root.path());
    service->AddSqliteFilePack("/dl", kPackName);
    BaseFilePack* pack = service->GetFilePack(kPackName);
    const auto start = Clock::now();
    for (int i = 0; pack && i < kFiles; ++i) {
        RealPathInfo info;
        MakeRealPathInfo(FilePath(i), info);
        const std::string& body = bodies[size_t(i)];
        if (pack->WriteFile(info, reinterpret_cast<const unsigned char*>(body.data()), int(body.size()), kVersion,
                            "")) {
            ++round.files;
            round.bytes += body.size();
        } else {
            ++round.failures;
        }
    }
    round.seconds = Seconds(Clock::now() - start);
    if (!pack) round.failures = kFiles;
    service->Stop();
    service->release();
    return round;
}

// The fastest of kRounds after a warm-up, and the median time of those rounds.
struct Result {
    Round best;
    double medianSeconds = 0;
    int failures = 0;  // over every round
};

template <class Run>
Result Measure(Run run, int rounds = kRounds) {
    Result result;
    result.failures = run().failures;
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        Round round = run();
        result.failures += round.failures;
        times.push_back(round.seconds);
        if (i == 0 || round.seconds < result.best.seconds) result.best = round;
    }
    std::sort(times.begin(), times.end());
    result.medianSeconds = times[times.size() / 2];
    return result;
}

double Mbps(const Result& r) { return double(r.best.bytes) / r.best.seconds / 1e6; }

void PrintRow(const char* name, const Result& r, bool perFile, const char* ratioName = nullptr,
              double ratio = 0) {
    char files[32] = "-";
    if (perFile) std::snprintf(files, sizeof files, "%.0f", r.best.files / r.best.seconds);
    char ratioText[48] = "";
    if (ratioName) std::snprintf(ratioText, sizeof ratioText, "%s = %.2f", ratioName, ratio);
    std::printf("%-44s %10s %10.0f %10.0f %8.1f  %-18s%s\n", name, files, Mbps(r),
                double(r.best.bytes) / r.medianSeconds / 1e6, r.best.seconds * 1e3, ratioText,
                r.failures ? "  FAILURES" : "");
    if (r.failures) std::fprintf(stderr, "%s: %d failed transfers\n", name, r.failures);
}

void PrintHeader(const char* title) {
    std::printf("\n%s\n%-44s %10s %10s %10s %8s  %s\n", title, "", "files/s", "MB/s", "MB/s med", "best ms",
                "ratio");
}

// Rows (1) and (2) against one server whose URL root is remoteRoot.
void MeasureServer(const char* title, const std::string& remoteRoot, const std::vector<std::string>& md5s,
                   const Result& loopback, const Result& loopback5, const Result& store) {
    const Result loops = Measure([&] { return LoopsRound(remoteRoot); }, kShortRounds);
    const Result service = Measure([&] { return ServiceRound(remoteRoot + "/", {}); });
    const Result checked = Measure([&] { return ServiceRound(remoteRoot + "/", md5s); });
    const Result loose = Measure([&] { return ServiceRound(remoteRoot + "/", {}, PackKind::kLoose); });
    const Result unstored = Measure([&] { return ServiceRound(remoteRoot + "/", {}, PackKind::kNone); });
    PrintHeader(title);
    PrintRow("(1) service, 5 download threads, kind 2", service, true, "(1)/(2)", Mbps(service) / Mbps(loops));
    PrintRow("    the same with an expected MD5 each", checked, true, "/(2)", Mbps(checked) / Mbps(loops));
    PrintRow("    the same into a loose-file pack", loose, true, "/(2)", Mbps(loose) / Mbps(loops));
    PrintRow("    kind-1 requests of the URLs, not stored", unstored, true, "/(2)", Mbps(unstored) / Mbps(loops));
    PrintRow("(2) 5 HttpRequester loops", loops, true, "(2)/(3)", Mbps(loops) / Mbps(loopback));
    std::printf("(1) against the one-thread WriteFile loop: %.2f; (2) against 5 loopback connections: %.2f\n",
                Mbps(service) / Mbps(store), Mbps(loops) / Mbps(loopback5));
}

}  // namespace

int main(int argc, char** argv) {
    if (!AcceptBenchmarkFlags(argc, argv)) return 2;
    TempRoot www;
    if (!www.ok()) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<std::string> bodies, md5s;
    ResTestServer server;
    for (int i = 0; i < kFiles; ++i) {
        bodies.push_back(FileBytes(i));
        md5s.push_back(Md5HexLower(bodies.back()));
        server.Put(kUrlDir + FilePath(i), bodies.back());
        if (!WriteWhole(www / ("www" + std::string(kUrlDir) + FilePath(i)), bodies.back())) {
            std::fprintf(stderr, "cannot write the nginx files under %s\n", www.path().c_str());
            return 1;
        }
    }

    const Result loopback = Measure([] { return LoopbackRound(1); }, kLoopbackRounds);
    const Result loopback5 = Measure([] { return LoopbackRound(kThreads); }, kLoopbackRounds);
    const Result store = Measure([&] { return StoreRound(bodies); });

    std::printf("%d files of %zu bytes, %d threads; best of %d rounds after a warm-up (%d for (2), %d for the "
                "loopback; MB = 10^6 bytes)\n",
                kFiles, kFileBytes, kThreads, kRounds, kShortRounds, kLoopbackRounds);
    PrintHeader("limits");
    PrintRow("(3) loopback TCP, 1 connection, 1 GiB", loopback, false);
    PrintRow("    loopback TCP, 5 connections, 1 GiB", loopback5, false, "/(3)", Mbps(loopback5) / Mbps(loopback));
    PrintRow("    SqliteFilePack WriteFile loop, 1 thread", store, true);

    MeasureServer("in-process keep-alive server (a thread per connection)", server.Url(kUrlDir), md5s, loopback,
                  loopback5, store);
    server.Stop();

    NginxServer nginx;
    if (!NginxServer::Installed()) {
        std::printf("\nnginx is not installed: no rows against it\n");
    } else if (!nginx.Start(www.path())) {
        std::ifstream log(www / "error.log");
        const std::string why((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        std::printf("\nnginx did not start: no rows against it\n%s", why.c_str());
    } else {
        MeasureServer("nginx, 5 worker processes, sendfile", nginx.Url(kUrlDir), md5s, loopback, loopback5, store);
        nginx.Stop();
    }
    return 0;
}

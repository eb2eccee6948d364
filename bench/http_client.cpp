// The HTTP client of the worker threads against the same loopback server as its
// baselines, in one run:
//   small 4 KiB files on one kept connection  vs a reused libcurl easy handle
//   one 200 MiB body                          vs a raw blocking recv loop
//   a gzip + chunked body                     vs a bare zlib inflate loop over the same bytes
// Times and rates are by the wall clock: a caller waits for the network, not
// for this thread's CPU.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "http/HttpRequester.h"

namespace {

// The server's header for /small spells this length out as 4096, so the two have to change
// together.
constexpr size_t kSmall = 4096;
// Has to stay a multiple of the server's 1 MiB piece, because Serve sends whole pieces until this
// length is reached.
constexpr size_t kBig = 200u << 20;
constexpr size_t kGzipPlain = 64u << 20;

std::string Compressible(size_t n) {
    std::string out(n, '\0');
    // The fixed seed gives the same text in every run.
    uint32_t seed = 1;
    for (size_t i = 0; i < n; ++i) {
        // The product wraps at 32 bits, as unsigned arithmetic does. The letter comes from the
        // upper bits, since the low bits of such a generator repeat quickly. The first step gives
        // 1103527590, shifted 16838, modulo 8 is 6, so the text starts with 'g'.
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<char>('a' + (seed >> 16) % 8);  // about 3 bits per byte
    }
    return out;
}

std::string Gzip(const std::string& data) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    // Level 1 keeps the setup short.
    deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. It gives the worst-case size, so the single
    // deflate call with Z_FINISH has room to finish; the string is cut to the real length
    // afterwards.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

bool SendAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        // send may take only part of the data, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        ssize_t n = send(fd, data, len, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// A loopback server answering GET /small, /big and /gz with canned responses, kept alive.
class CannedServer {
public:
    // All canned answers but the 200 MiB body are built whole here, so that serving a request is
    // only a matter of sending bytes.
    CannedServer() {
        small_ = "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: keep-alive\r\n\r\n" + std::string(kSmall, 's');
        bigChunk_.assign(1u << 20, 'b');
        std::string gz = Gzip(Compressible(kGzipPlain));
        gzipped_ = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n";
        // Each chunk is its size in hex, a line break, the data and another line break. A full
        // piece of 16384 bytes is announced as 4000; the last may be shorter.
        for (size_t at = 0; at < gz.size(); at += 16384) {
            std::string piece = gz.substr(at, 16384);
            char size[16];
            snprintf(size, sizeof size, "%zx\r\n", piece.size());
            gzipped_ += size + piece + "\r\n";
        }
        // The chunk of size zero ends the body. Without it a client would go on waiting on the
        // open connection.
        gzipped_ += "0\r\n\r\n";
        // Kept without the chunk framing, for the benchmark that inflates the same bytes from
        // memory.
        gzipBody_ = gz;
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0, so the system picks a free one, and getsockname below reads back
        // which.
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        socklen_t len = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &len);
        port_ = ntohs(address.sin_port);
        // Started last, when the socket listens and the answers are ready, because the thread uses
        // both at once.
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~CannedServer() {
        stopping_ = true;
        // Wakes the acceptor out of a blocking accept, which then fails and ends its loop.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        // The acceptor is joined first: it is the one that adds to workers_, so the vector is
        // stable when it is walked next. A worker returns once its client has closed or a send
        // fails, so clients must be gone by now.
        acceptor_.join();
        for (std::thread& t : workers_) t.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Port() const { return port_; }
    const std::string& GzipBody() const { return gzipBody_; }

private:
    void AcceptLoop() {
        while (!stopping_) {
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            workers_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd) {
        // Holds what was received but not yet used, because a read may end inside a request or run
        // into the next one.
        std::string pending;
        char buffer[8192];
        while (true) {
            size_t end;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    close(fd);
                    return;
                }
                pending.append(buffer, static_cast<size_t>(n));
            }
            std::string request = pending.substr(0, end);
            // Drops the request and its four-byte blank line but keeps what follows, the start of
            // the next request. Bodies are not looked for, as GET requests carry none.
            pending.erase(0, end + 4);
            bool ok;
            if (request.compare(0, 10, "GET /small") == 0) {
                ok = SendAll(fd, small_.data(), small_.size());
            } else if (request.compare(0, 7, "GET /gz") == 0) {
                ok = SendAll(fd, gzipped_.data(), gzipped_.size());
            } else {
                // Any path other than the two above gets the big body. It is sent as 200 repeats
                // of one 1 MiB piece, so the server never holds 200 MiB.
                std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBig) + "\r\n\r\n";
                ok = SendAll(fd, head.data(), head.size());
                for (size_t sent = 0; ok && sent < kBig; sent += bigChunk_.size())
                    ok = SendAll(fd, bigChunk_.data(), bigChunk_.size());
            }
            if (!ok) break;
        }
        close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    std::string small_, bigChunk_, gzipped_, gzipBody_;
};

CannedServer& Server() {
    // Built on the first call. The benchmarks call this before their timed loops, so compressing
    // the gzip body is not measured.
    static CannedServer server;
    return server;
}

// One requester serves all iterations, so its connection can be kept between them; the connections
// counter shows how many were really opened. bytesPerRequest is the size of the plain body, for
// /gz the 64 MiB after inflation and not what crosses the socket.
void Fetch(benchmark::State& state, const char* path, int64_t bytesPerRequest) {
    HttpRequester requester;
    requester.Reset(Server().Url().c_str());
    RequestSetting setting;
    setting.path = path;
    for (auto _ : state) {
        if (requester.Request(setting) != 0) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(requester.GetContent());
    }
    state.SetBytesProcessed(state.iterations() * bytesPerRequest);
    state.SetItemsProcessed(state.iterations());
    state.counters["connections"] = requester.ConnectCount();
}

void BM_Requester_Small(benchmark::State& state) { Fetch(state, "/small", kSmall); }

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    // curl takes any other return value as a write error and stops the transfer.
    return size * count;
}

void BM_Curl_Small(benchmark::State& state) {
    // The handle lives through all iterations, which lets curl reuse its connection as the
    // requester does.
    CURL* curl = curl_easy_init();
    std::string url = Server().Url() + "/small";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        // Emptied each turn, or the bodies would add up; clear leaves the capacity, so later turns
        // need not grow the string again.
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        benchmark::DoNotOptimize(body.data());
    }
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSmall));
    state.SetItemsProcessed(state.iterations());
}

void BM_Requester_Big(benchmark::State& state) { Fetch(state, "/big", kBig); }

// The physical limit: a blocking recv loop into one reused buffer, same server, same bytes.
void BM_RawRecv_Big(benchmark::State& state) {
    // Filling the buffer with ones touches its pages before the timing starts. The extra 4096
    // bytes leave room for the response head, which is read into the same buffer.
    std::vector<char> buffer(kBig + 4096, 1);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Server().Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const std::string request = "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Must match the head Serve sends for /big character for character: only its length is used,
    // to tell where the response ends on a connection that stays open.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBig) + "\r\n\r\n";
    for (auto _ : state) {
        SendAll(fd, request.data(), request.size());
        size_t got = 0;
        while (got < kBig + head.size()) {
            // Asking for more than the response holds cannot run into a next one, because the next
            // request is sent only after this one has been read in full.
            ssize_t n = recv(fd, buffer.data() + got, buffer.size() - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != kBig + head.size()) state.SkipWithError("short read");
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBig));
}

void BM_Requester_GzipChunked(benchmark::State& state) { Fetch(state, "/gz", kGzipPlain); }

// The floor of inflation: the same compressed bytes inflated in memory into one reused buffer.
void BM_Inflate_Floor(benchmark::State& state) {
    const std::string& gz = Server().GzipBody();
    std::vector<char> out(kGzipPlain + 1);
    z_stream stream{};
    // Adding 32 to the window bits lets zlib recognise a gzip or zlib header by itself.
    inflateInit2(&stream, 15 + 32);
    for (auto _ : state) {
        // Starts a new stream but keeps the memory already allocated, so the loop times inflation
        // and not setup.
        inflateReset(&stream);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
        stream.avail_in = static_cast<uInt>(gz.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        // The whole input and enough output are given at once, so a single call has to reach the
        // end of the stream; any other result means it was not fully inflated.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&stream);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kGzipPlain));
}

}  // namespace

// Each requester benchmark is followed by its baseline, so the pairs stand together in the report.
BENCHMARK(BM_Requester_Small)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Curl_Small)->MinTime(1.0)->UseRealTime();
// One iteration here takes far longer than a small request, so the minimum time is doubled to
// gather more of them.
BENCHMARK(BM_Requester_Big)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawRecv_Big)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Requester_GzipChunked)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Inflate_Floor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

BENCHMARK_MAIN();

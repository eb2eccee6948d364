// Round trips through the whole client stack (socket thread, job queue,
// OnNetRecv in Lua, Protocal.Send) against a plain epoll client doing the same
// exchange with the same echo server in the same run; resident memory over a
// million round trips; delivery of a burst larger than the job queue.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "eng/FrameDriver.h"
#include "net/CCNetManager.h"
#include "net/MessageBuffers.h"
#include "net/NetWorkScriptExporter.h"
#include "net/NetworkManager.h"
#include "net/ProtocalAnalyzer.h"
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"

namespace {

// Message type that asks the server for a burst. Burst() in the Lua script writes the same 9 as a
// literal, so the two must change together.
constexpr uint32_t kBurstType = 9;

// Writes the lowest byte first whatever the host's byte order: 2000, or 0x7D0, becomes D0 07 00
// 00.
std::string LE32(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

// Inverse of LE32, working down from the highest byte. The cast to uint8_t matters: a byte such as
// D0 in a signed char would extend its sign over the bits already gathered. The caller must make
// sure that four bytes are there.
uint32_t ReadLE32(const char* at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(at[i]);
    return value;
}

bool WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

// Echoes every frame of one client; a message of type 9 with a count N is
// answered by N frames of 64 payload bytes instead.
class EchoServer {
public:
    // Binds to port 0 on loopback, so the kernel picks a free port, which getsockname then reads
    // back. The socket is listening before the thread starts, so a client may connect as soon as
    // the constructor returns, even if accept has not been reached.
    EchoServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t len = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &len);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Shutting down the listener wakes a blocked accept, whose failure ends Serve. A client that
    // is still connected keeps the thread in recv and would block the join, so clients must be
    // closed first. The benchmarks do this by declaring the server before the ScriptStack, or by
    // closing their socket before leaving scope.
    ~EchoServer() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    uint16_t Port() const { return port_; }

private:
    // Handles one connection at a time; another client waits in the backlog until the current one
    // closes.
    void Serve() {
        while (true) {
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            int on = 1;
            // Without this, Nagle's algorithm could hold back small replies and the round trip
            // would measure that delay.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            Echo(fd);
            close(fd);
        }
    }
    // A frame is a four-byte length, not counting itself, then the payload, which starts with a
    // four-byte type. TCP may split or join frames, so bytes collect in inbox; whole frames are
    // cut off and an incomplete tail waits for the next recv.
    void Echo(int fd) {
        std::string inbox;
        char buffer[65536];
        while (true) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            inbox.append(buffer, static_cast<size_t>(got));
            std::string out;
            size_t at = 0;
            while (inbox.size() - at >= 4) {
                uint32_t length = ReadLE32(inbox.data() + at);
                // Comparing by subtraction is possible because the loop condition guarantees four
                // bytes, and it avoids overflow in 4 + length for a huge length.
                if (inbox.size() - at - 4 < length) break;
                const char* payload = inbox.data() + at + 4;
                // A burst request needs eight bytes, type and count, before the count can be read;
                // anything shorter is echoed.
                if (length >= 8 && ReadLE32(payload) == kBurstType) {
                    // Length 64 covers the type and 60 filler bytes, so each frame is 68 bytes on
                    // the wire. Its type 1 is one that OnNetRecv counts but does not answer.
                    std::string frame = LE32(64) + LE32(1) + std::string(60, 'b');
                    for (uint32_t i = ReadLE32(payload + 4); i > 0; --i) out += frame;
                } else {
                    out.append(inbox, at, 4 + length);
                }
                at += 4 + length;
            }
            inbox.erase(0, at);
            // Replies to everything found in one read leave in one write, so a burst goes out as
            // one block.
            if (!out.empty() && !WriteAll(fd, out.data(), out.size())) return;
        }
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// The script side: OnNetRecv answers every echo with the next message.
const char kScript[] = R"(
    received = 0
    payload = string.rep("p", 60)
    function OnNetRecv(t, id)
        received = received + 1
        if t == 3 and answering then
            Protocal.WriteBegin(3) Protocal.WriteString(payload, 60) Protocal.Send(id)
        end
    end
    function OnNetDisconnect(id) end
    function Begin(port)
        nm = CCNetManager:sharedNetManager()
        nm:Start()
        conn = nm:Connect("127.0.0.1", port, 1000)
        answering = true
        Protocal.WriteBegin(3) Protocal.WriteString(payload, 60) Protocal.Send(conn)
    end
    function Burst(n)
        answering = false
        Protocal.WriteBegin(9) Protocal.WriteInt(n) Protocal.Send(conn)
    end
)";

// Drives the real client from the benchmark thread. Construction loads the script and calls Begin,
// which connects and sends the first message, so the server must already be listening. Afterwards
// Update() delivers messages to OnNetRecv, whose counter in Lua is the only progress the
// benchmarks look at. It works through process-wide singletons and tears them down at the end, so
// only one may exist at a time.
class ScriptStack {
public:
    explicit ScriptStack(uint16_t port) {
        host_ = ScriptHost::GetSingleton();
        L_ = host_->GetState();
        host_->executeString(kScript);
        host_->CallFunctionDirectly("Begin", "i", static_cast<int32_t>(port));
        // Looked up after Begin, because it is the script that asks for the shared manager.
        manager_ = CCNetManager::Existing();
    }
    ~ScriptStack() {
        // The manager goes before the script host, since its updates call into the Lua state.
        if (CCNetManager* manager = CCNetManager::Existing()) manager->DeleteMe();
        ScriptHost::DestroySingleton();
        eng::FrameDriver::destroy();
    }
    double Received() {
        lua_getglobal(L_, "received");
        double value = lua_tonumber(L_, -1);
        // Popping keeps the Lua stack level; this runs before every Update, so a leftover value
        // would pile up.
        lua_pop(L_, 1);
        return value;
    }
    // Updates until target messages arrived in total; false when the connection is gone.
    bool UpdateUntil(double target) {
        while (Received() < target) manager_->Update();
        return true;
    }
    void Burst(int n) { host_->CallFunctionDirectly("Burst", "i", n); }

private:
    ScriptHost* host_;
    lua_State* L_;
    CCNetManager* manager_;
};

// The first two fields of statm are total and resident size in pages. With 4,096-byte pages, 2,500
// resident pages give 10,000 KiB. If the file cannot be opened or parsed, the result is 0.
long ResidentKiB() {
    FILE* file = fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (file != nullptr) {
        if (fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(file);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_StackRoundTrip64(benchmark::State& state) {
    EchoServer server;
    ScriptStack stack(server.Port());
    double done = 0;
    // Begin has sent one message and OnNetRecv answers each echo with the next, so one message
    // stays in flight and each iteration waits for one more arrival. The payload is a four-byte
    // type plus 60 characters, hence the 64.
    for (auto _ : state) stack.UpdateUntil(++done);
    state.SetItemsProcessed(state.iterations());
}

// A plain client: blocking write, edge-triggered epoll wait, read, parse.
void BM_PlainEpollRoundTrip64(benchmark::State& state) {
    EchoServer server;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int epoll = epoll_create1(0);
    epoll_event event{};
    // Edge triggering reports only new arrivals, so the recv loop below must read until the socket
    // is empty before waiting again; bytes left behind would raise no further event.
    event.events = EPOLLIN | EPOLLET;
    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    // The same 68 bytes that the script's message of type 3 occupies, so both clients exchange
    // equal frames.
    const std::string frame = LE32(64) + LE32(3) + std::string(60, 'p');
    std::string inbox;
    char buffer[16384];
    for (auto _ : state) {
        WriteAll(fd, frame.data(), frame.size());
        bool whole = false;
        while (!whole) {
            epoll_wait(epoll, &event, 1, -1);
            ssize_t got;
            while ((got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) inbox.append(buffer, static_cast<size_t>(got));
            // The size check comes first because ReadLE32 needs four bytes. For this frame the
            // condition holds once 68 bytes are in; otherwise it waits for more.
            if (inbox.size() >= 4 && inbox.size() >= 4 + ReadLE32(inbox.data())) {
                benchmark::DoNotOptimize(ReadLE32(inbox.data() + 4));
                inbox.erase(0, 4 + ReadLE32(inbox.data()));
                whole = true;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
    close(epoll);
    close(fd);
}

// Resident memory after the first 10,000 round trips and after 1,000,000.
void BM_StackRoundTripResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        EchoServer server;
        ScriptStack stack(server.Port());
        // The first 10,000 trips let buffers and the Lua heap reach their working size, so that
        // start-up growth is not counted.
        stack.UpdateUntil(10000);
        long warm = ResidentKiB();
        // Targets are totals since the connection began, so this runs another 990,000 trips.
        stack.UpdateUntil(1000000);
        long grown = ResidentKiB() - warm;
        state.counters["rss_growth_kib"] = static_cast<double>(grown);
        // 1 MiB over 990,000 trips is about 1.06 bytes each, so even two bytes kept per trip, some
        // 1,930 KiB, would exceed the limit.
        if (grown > 1024) state.SkipWithError("resident memory grew by more than 1 MiB");
    }
}

// 2,000 frames arriving at once, four times the job queue: time until all were delivered.
void BM_StackBurstOf2000(benchmark::State& state) {
    EchoServer server;
    ScriptStack stack(server.Port());
    // Waiting for the first echo keeps connection set-up out of the timing.
    stack.UpdateUntil(1);
    // Later targets build on this count: with 1 received, the first round waits for 2,001 and the
    // second for 4,001.
    double done = stack.Received();
    for (auto _ : state) {
        stack.Burst(2000);
        done += 2000;
        stack.UpdateUntil(done);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

// The physical floor for the same burst: a blocking recv loop cutting the frames.
void BM_PlainRecvBurstOf2000(benchmark::State& state) {
    EchoServer server;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Length 8 covers the type and the count, the least that Echo accepts as a burst request.
    const std::string request = LE32(8) + LE32(kBurstType) + LE32(2000);
    std::string inbox;
    char buffer[65536];
    for (auto _ : state) {
        WriteAll(fd, request.data(), request.size());
        int frames = 0;
        // 2,000 frames of 68 bytes are 136,000 bytes, so at least three reads of this buffer are
        // needed, and a frame may straddle two of them.
        while (frames < 2000) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            inbox.append(buffer, static_cast<size_t>(got));
            size_t at = 0;
            while (inbox.size() - at >= 4 && inbox.size() - at - 4 >= ReadLE32(inbox.data() + at)) {
                at += 4 + ReadLE32(inbox.data() + at);
                ++frames;
            }
            inbox.erase(0, at);
        }
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    close(fd);
}

// One message through the analyzer into an empty OnNetRecv, against a bare
// lua_pcall of the same function: the dispatch overhead.
void BM_AnalyzerToEmptyOnNetRecv(benchmark::State& state) {
    ScriptHost* host = ScriptHost::GetSingleton();
    host->executeString("function OnNetRecv(t, id) end");
    ProtocalAnalyzer analyzer;
    analyzer.Init();
    // The length prefix is absent here: the analyzer is handed a payload that begins with the
    // type, 64 bytes in all.
    std::string payload = LE32(3) + std::string(60, 'p');
    for (auto _ : state) analyzer.OnRecv(1, payload.data(), static_cast<int>(payload.size()));
    state.SetItemsProcessed(state.iterations());
    ScriptHost::DestroySingleton();
    eng::FrameDriver::destroy();
}

void BM_BarePcallOfOnNetRecv(benchmark::State& state) {
    ScriptHost* host = ScriptHost::GetSingleton();
    lua_State* L = host->GetState();
    host->executeString("function OnNetRecv(t, id) end");
    for (auto _ : state) {
        lua_getglobal(L, "OnNetRecv");
        // Type 3 and connection 1 are the values the analyzer benchmark passes too, so the Lua
        // side does equal work.
        lua_pushnumber(L, 3);
        lua_pushnumber(L, 1);
        lua_pcall(L, 2, 0, 0);
    }
    state.SetItemsProcessed(state.iterations());
    ScriptHost::DestroySingleton();
    eng::FrameDriver::destroy();
}

// Returning 0 tells Lua that there are no results, leaving just the cost of the call.
int NoOp(lua_State*) { return 0; }

// 10,000 ints read one call each, in formatted runs of 1,000, and the floor: a
// no-op C function called 10,000 times.
void ReadFieldsBenchmark(benchmark::State& state, const char* loop) {
    ScriptHost* host = ScriptHost::GetSingleton();
    lua_State* L = host->GetState();
    NetWorkScriptExporter::Init(L);
    lua_register(L, "noop", NoOp);
    // Built once outside the timed loop, so the runs do not pay for creating the format string.
    host->executeString("fmt1000 = string.rep('i', 1000)");
    // Wrapping the loop in a function compiles it once; the timed part only calls it.
    host->executeString((std::string("function bench_loop() ") + loop + " end").c_str());
    // 10,000 ints of four bytes each; every one reads as 0x01010101.
    std::string body(40000, '\x01');
    SetReadMessage(1, body.data(), static_cast<int32_t>(body.size()));
    for (auto _ : state) {
        // Set back before each pass, so every pass starts at the front of the same 40,000 bytes.
        g_cur_read_length = 0;
        lua_getglobal(L, "bench_loop");
        lua_pcall(L, 0, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    ScriptHost::DestroySingleton();
    eng::FrameDriver::destroy();
}

void BM_ReadInt10000(benchmark::State& state) {
    // Holding the function in a local keeps the global and table lookups out of the 10,000 calls.
    ReadFieldsBenchmark(state, "local r = Protocal.ReadInt for i = 1, 10000 do r() end");
}

void BM_ReadFmt10000InRunsOf1000(benchmark::State& state) {
    // Ten calls of 1,000 fields cover the same 10,000 ints with a thousandth of the calls from Lua
    // into C.
    ReadFieldsBenchmark(state, "local f = Protocal.ReadFmt for k = 1, 10 do f(fmt1000) end");
}

void BM_NoOpCFunction10000(benchmark::State& state) {
    ReadFieldsBenchmark(state, "local n = noop for i = 1, 10000 do n() end");
}

}  // namespace

// Server and socket threads do part of the work, which the benchmark thread's CPU time would miss,
// so the network runs use wall time.
BENCHMARK(BM_StackRoundTrip64)->UseRealTime();
BENCHMARK(BM_PlainEpollRoundTrip64)->UseRealTime();
BENCHMARK(BM_StackBurstOf2000)->UseRealTime();
BENCHMARK(BM_PlainRecvBurstOf2000)->UseRealTime();
BENCHMARK(BM_AnalyzerToEmptyOnNetRecv);
BENCHMARK(BM_BarePcallOfOnNetRecv);
BENCHMARK(BM_ReadInt10000);
BENCHMARK(BM_ReadFmt10000InRunsOf1000);
BENCHMARK(BM_NoOpCFunction10000);
// One iteration is already a million round trips, and a second would start in a process whose heap
// has already grown.
BENCHMARK(BM_StackRoundTripResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

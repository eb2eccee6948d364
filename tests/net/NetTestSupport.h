#pragma once
// Real loopback peers for the transport tests: a listener the client connects
// to, a connected peer socket with blocking helpers, frame builders, and a
// callback that records every event the network delivers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/Network.h"
#include "net/NetworkCallback.h"

namespace nettest {

inline uint32_t Loopback() { return 0x7F000001u; }

inline std::string LE32(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

inline uint32_t ReadLE32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// A wire frame: 4-byte little-endian length and the payload.
inline std::string Frame(const std::string& payload) { return LE32(static_cast<uint32_t>(payload.size())) + payload; }

// A game message payload: 4-byte type and body.
inline std::string Message(uint32_t type, const std::string& body = "") { return LE32(type) + body; }

// A connected socket of the test's side, blocking.
class Peer {
public:
    Peer() = default;
    explicit Peer(int fd) : fd_(fd) {}
    Peer(Peer&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Peer& operator=(Peer&& other) noexcept {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    ~Peer() { Close(); }

    // Connects to 127.0.0.1:port; invalid on failure.
    static Peer ConnectTo(uint16_t port) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(Loopback());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return Peer();
        }
        return Peer(fd);
    }

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    bool SendAll(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t sent = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            done += static_cast<size_t>(sent);
        }
        return true;
    }

    // Reads exactly n bytes within timeoutMs; fewer when the time runs out or the peer closes.
    std::string RecvExact(size_t n, int timeoutMs) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[65536];
        while (out.size() < n) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count());
            if (left <= 0) break;
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, left) <= 0) break;
            size_t want = std::min(sizeof buffer, n - out.size());
            ssize_t got = recv(fd_, buffer, want, 0);
            if (got <= 0) break;
            out.append(buffer, static_cast<size_t>(got));
        }
        return out;
    }

    // True when the other side closed within timeoutMs (recv returns 0 or fails).
    bool WaitClosed(int timeoutMs) {
        pollfd entry{fd_, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0) return false;
        char byte;
        return recv(fd_, &byte, 1, MSG_PEEK) <= 0;
    }

    // Closes with a reset instead of an orderly shutdown.
    void Reset() {
        linger option{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        Close();
    }

    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A listening socket on 127.0.0.1 with a free port.
class Listener {
public:
    explicit Listener(int backlog = 16) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(Loopback());
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, backlog);
        socklen_t len = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &len);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    uint16_t Port() const { return port_; }
    int Fd() const { return fd_; }

    Peer Accept(int timeoutMs = 2000) {
        pollfd entry{fd_, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0) return Peer();
        return Peer(accept(fd_, nullptr, nullptr));
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A port nothing listens on (bound, then released).
inline uint16_t RefusedPort() {
    Listener probe;
    return probe.Port();
}

// One delivered event.
struct NetEvent {
    enum Kind { Accept, Recv, Disconnect, Connect } kind = Recv;
    uint32_t connId = 0;
    std::string data;      // Recv: the payload
    std::string error;     // Disconnect: the error text visible while it was delivered
    bool ok = false;       // Connect
    int seq = 0;           // Connect
    uint32_t peerIp = 0;   // Accept
    uint16_t port = 0;     // Accept: the listening port
};

// Records what a Network delivers.
class Recorder : public INetworkCallback {
public:
    explicit Recorder(Network* network = nullptr) : network_(network) {}
    void OnAccept(unsigned short listenPort, unsigned int connId, unsigned int peerIp, unsigned short) override {
        NetEvent event;
        event.kind = NetEvent::Accept;
        event.connId = connId;
        event.peerIp = peerIp;
        event.port = listenPort;
        events.push_back(event);
    }
    void OnRecv(unsigned int connId, const char* data, unsigned int len) override {
        NetEvent event;
        event.kind = NetEvent::Recv;
        event.connId = connId;
        event.data.assign(data != nullptr ? data : "", len);
        events.push_back(event);
        if (onRecv) onRecv(connId, event.data);
    }
    void OnDisconnect(unsigned int connId) override {
        NetEvent event;
        event.kind = NetEvent::Disconnect;
        event.connId = connId;
        if (network_ != nullptr) {
            event.error = network_->GetErrorString();
            network_->CleanError();
        }
        events.push_back(event);
    }
    void OnConnect(bool ok, int seq, unsigned int connId, unsigned int, unsigned short) override {
        NetEvent event;
        event.kind = NetEvent::Connect;
        event.ok = ok;
        event.seq = seq;
        event.connId = connId;
        events.push_back(event);
    }

    int Count(NetEvent::Kind kind) const {
        int n = 0;
        for (const NetEvent& event : events) n += event.kind == kind;
        return n;
    }
    std::vector<NetEvent> Of(NetEvent::Kind kind) const {
        std::vector<NetEvent> out;
        for (const NetEvent& event : events)
            if (event.kind == kind) out.push_back(event);
        return out;
    }

    std::vector<NetEvent> events;
    std::function<void(uint32_t, const std::string&)> onRecv;

private:
    Network* network_;
};

// Calls update every millisecond until done() holds or timeoutMs pass; returns done().
inline bool PumpUntil(const std::function<void()>& update, const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        update();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline int64_t MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace nettest

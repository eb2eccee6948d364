/*
 * Wraps the socket, resolver and clock calls that the network code builds on. Most wrappers hand
 * back the system call's own result and leave errno for the caller to read. Connect adds a time
 * limit by combining a non-blocking connect with poll, and GetIPList turns a name into distinct
 * IPv4 addresses. Addresses inside sockaddr_in are in network order, while IPToString takes host
 * order.
 */
#include "net/PISocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

void PISocket::Startup() { signal(SIGPIPE, SIG_IGN); }

// SOCK_CLOEXEC keeps the descriptor from leaking into programs started with exec.
int PISocket::Socket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }

void PISocket::Close(int fd) {
    if (fd >= 0) close(fd);
}

// Based on the monotonic clock, so setting the system time cannot stretch or cut short a deadline.
static uint64_t MonotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// Starts the connect without blocking, waits for the socket to become writable, then asks SO_ERROR
// for the outcome. Each failing path after Socket() closes the descriptor. The returned socket is
// still non-blocking.
int PISocket::Connect(const sockaddr_in& address, unsigned timeoutMs) {
    int fd = Socket();
    if (fd < 0) return -1;
    if (SetNonBlocking(fd) != 0) {
        Close(fd);
        return -1;
    }
    int rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc == 0) return fd;
    // EINPROGRESS means the handshake goes on in the background; other errors are final.
    if (errno != EINPROGRESS) {
        Close(fd);
        return -1;
    }
    // poll rather than select: select overruns its fd_set for descriptors >= FD_SETSIZE.
    uint64_t deadline = MonotonicMs() + timeoutMs;
    while (true) {
        uint64_t now = MonotonicMs();
        // Recomputed on each pass, so a signal does not restart the full wait: with 3000 ms
        // allowed and an interruption after 1000, the next poll gets 2000. Past the deadline, a
        // wait of 0 still makes one last check.
        int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        pollfd entry{fd, POLLOUT, 0};
        rc = poll(&entry, 1, wait);
        if (rc < 0 && errno == EINTR) continue;
        // Zero means the time ran out, a negative value that poll itself failed.
        if (rc <= 0) break;
        int error = 0;
        socklen_t len = sizeof error;
        // Writability shows just that the attempt has ended. A refused connection can be writable
        // too, and SO_ERROR tells the two apart.
        if ((entry.revents & POLLOUT) && GetSockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
            error == 0)
            return fd;
        break;
    }
    Close(fd);
    return -1;
}

int PISocket::Connect(const char* ip, uint16_t port, unsigned timeoutMs) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton stores the address in network order already, so unlike the port it needs no
    // conversion.
    if (ip == nullptr || inet_pton(AF_INET, ip, &address.sin_addr) != 1) return -1;
    return Connect(address, timeoutMs);
}

int PISocket::GetIPList(const char* host, const char* service, sockaddr_in* out, int max) {
    if (host == nullptr || out == nullptr || max <= 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // The service is not passed to the resolver; its number is parsed below and written into each
    // result.
    if (getaddrinfo(host, nullptr, &hints, &list) != 0) return 0;
    uint16_t port = 0;
    if (service != nullptr) port = static_cast<uint16_t>(strtoul(service, nullptr, 10));
    int count = 0;
    for (addrinfo* it = list; it != nullptr && count < max; it = it->ai_next) {
        // Checking the length first keeps the memcpy below within the resolver's entry.
        if (it->ai_family != AF_INET || it->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in address;
        memcpy(&address, it->ai_addr, sizeof address);
        bool seen = false;
        for (int i = 0; i < count; ++i)
            seen = seen || out[i].sin_addr.s_addr == address.sin_addr.s_addr;
        // Repeats do not use up room: a resolver list of A, A, B with max 2 yields A and B.
        if (seen) continue;
        address.sin_port = htons(port);
        out[count++] = address;
    }
    freeaddrinfo(list);
    return count;
}

std::string PISocket::HostnameToIPStr(const char* host) {
    sockaddr_in address;
    // The port plays no part in the text, so "0" serves as the service.
    if (GetIPList(host, "0", &address, 1) != 1) return {};
    return IPToString(ntohl(address.sin_addr.s_addr));
}

int PISocket::Shutdown(int fd, int how) { return shutdown(fd, how); }

int PISocket::Bind(int fd, const sockaddr_in& address) {
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int PISocket::Listen(int fd, int backlog) { return listen(fd, backlog); }

// Retries when a signal interrupts; any other failure returns -1 with errno set. The accepted
// socket does not inherit the listener's non-blocking mode on Linux, so its user has to set that.
int PISocket::Accept(int fd, sockaddr_in* peer) {
    sockaddr_in address{};
    socklen_t len = sizeof address;
    int client;
    do {
        client = accept4(fd, reinterpret_cast<sockaddr*>(&address), &len, SOCK_CLOEXEC);
    } while (client < 0 && errno == EINTR);
    if (client >= 0 && peer != nullptr) *peer = address;
    return client;
}

// May accept fewer than len bytes, so callers must continue from the returned count. With
// MSG_NOSIGNAL a closed peer shows up as EPIPE.
long PISocket::Send(int fd, const void* data, size_t len) { return send(fd, data, len, MSG_NOSIGNAL); }

long PISocket::Recv(int fd, void* data, size_t len) { return recv(fd, data, len, 0); }

int PISocket::Ioctl(int fd, unsigned long request, int* argument) { return ioctl(fd, request, argument); }

int PISocket::SetNonBlocking(int fd) {
    int on = 1;
    return Ioctl(fd, FIONBIO, &on);
}

int PISocket::SetSockopt(int fd, int level, int name, const void* value, socklen_t len) {
    return setsockopt(fd, level, name, value, len);
}

int PISocket::GetSockopt(int fd, int level, int name, void* value, socklen_t* len) {
    return getsockopt(fd, level, name, value, len);
}

int PISocket::PeerName(int fd, sockaddr_in* out) {
    socklen_t len = sizeof *out;
    return getpeername(fd, reinterpret_cast<sockaddr*>(out), &len);
}

// Read it right after the failing call, before another call overwrites it.
int PISocket::Errno() { return errno; }

std::string PISocket::IPToString(uint32_t hostOrderIp) {
    in_addr address;
    address.s_addr = htonl(hostOrderIp);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

void PISleep(unsigned ms) {
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the unslept rest back into wait, so an interrupted sleep resumes with what
    // is left.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Follows the system clock and may jump when that is set, so it does not suit measuring time-outs.
uint64_t PITime() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

#pragma once
// One network event: made on the socket thread, executed on the main thread.
// Each kind lives in its own pool.
#include <cstdint>

#include "net/NetMemory.h"
#include "net/NetworkCallback.h"

enum class JobKind { Accept, Recv, Disconnect };

class Job {
public:
    virtual ~Job() = default;
    virtual void Invoke(INetworkCallback* callback) = 0;
    virtual JobKind Kind() const = 0;
    // Message memory the job holds (for the backlog bound).
    virtual int64_t PayloadBytes() const { return 0; }
};

class JobAccept final : public Job {
    NET_POOLED_CLASS(JobAccept)
public:
    // The peer address is the one accept() returned, in host byte order: by the
    // time the job runs the socket may be closed and its descriptor reused.
    JobAccept(uint32_t connId, int fd, uint16_t listenPort, uint32_t peerIp, uint16_t peerPort)
        : connId_(connId), fd_(fd), listenPort_(listenPort), peerIp_(peerIp), peerPort_(peerPort) {}
    void Invoke(INetworkCallback* callback) override;
    JobKind Kind() const override { return JobKind::Accept; }
    // The accepted socket as it was at accept time (informational: it may be closed by now).
    int Fd() const { return fd_; }

private:
    uint32_t connId_;
    int fd_;
    uint16_t listenPort_;
    uint32_t peerIp_;
    uint16_t peerPort_;
};

class JobRecv final : public Job {
    NET_POOLED_CLASS(JobRecv)
public:
    // Takes ownership of payload (message memory; null when length is 0).
    JobRecv(uint32_t connId, char* payload, int32_t length)
        : connId_(connId), payload_(payload), length_(length) {}
    ~JobRecv() override;
    void Invoke(INetworkCallback* callback) override;
    JobKind Kind() const override { return JobKind::Recv; }
    int64_t PayloadBytes() const override { return length_; }

private:
    uint32_t connId_;
    char* payload_;
    int32_t length_;
};

class JobDisconect final : public Job {
    NET_POOLED_CLASS(JobDisconect)
public:
    static constexpr int kErrorBytes = 64;
    // error: the transport text that closed this connection ("" for a local Disconnect).
    JobDisconect(uint32_t connId, const char* error);
    void Invoke(INetworkCallback* callback) override;
    JobKind Kind() const override { return JobKind::Disconnect; }
    uint32_t ConnId() const { return connId_; }
    const char* Error() const { return error_; }

private:
    uint32_t connId_;
    char error_[kErrorBytes];
};

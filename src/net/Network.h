#pragma once
// The transport: the socket thread, the bounded job queue it fills, the two
// asynchronous connect threads and their queues. Delivers everything to one
// INetworkCallback inside Update, on the main thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "net/BasicNetwork.h"
#include "net/Event.h"
#include "net/NetworkCallback.h"
#include "net/Thread.h"
#include "net/ThreadQueue.h"

struct NetworkConfig {
    uint32_t jobQueueCapacity;
    uint32_t maxMessageLength;
};

class Network {
public:
    static constexpr unsigned kConnectQueueCapacity = 256;
    static constexpr size_t kConnectThreadStack = 102400;

    struct ConnectStruct {
        int32_t seq;
        uint32_t ip;  // host order
        uint16_t port;
        uint32_t timeoutMs;
    };
    struct ConnectResult {
        int32_t seq;
        uint32_t ip;
        uint16_t port;
        bool ok;
        uint32_t connId;  // kInvalidConnId unless ok
    };

    explicit Network(const NetworkConfig& config);
    // Stops the connect threads and the socket thread before anything they use goes.
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Null selects the built-in callback that drops everything. Not owned.
    void RegisterCallback(INetworkCallback* callback);
    INetworkCallback* Callback() const { return callback_; }

    // Starts the socket thread unless it runs.
    bool Start();
    // Stops every thread and drops undelivered jobs, except disconnects: those
    // wait for the first Update after the next Start.
    void Stop();
    bool IsRunning() const { return basic_.IsRunning(); }
    // Delivers connect results, then the jobs waiting in the queue (at most one
    // queue's worth per call). Does nothing while stopped.
    void Update();

    // Listens on ip (null: all interfaces) and port; the listener's id in outId.
    bool Listen(uint16_t port, int backlog, const char* ip, uint32_t* outId);
    // Synchronous connect to a dotted IPv4 text (parsed, not resolved).
    bool Connect(const char* ip, uint16_t port, uint32_t* outId, unsigned timeoutMs);
    // Synchronous connect to a host-order IPv4 address.
    bool Connect(uint32_t ip, uint16_t port, uint32_t* outId, unsigned timeoutMs);
    // Queues an asynchronous connect; its sequence number goes to outSeq even when
    // the request queue is full (then false).
    bool ConnectAsyn(const char* ip, uint16_t port, int32_t* outSeq, unsigned timeoutMs);
    bool ConnectAsyn(uint32_t ip, uint16_t port, int32_t* outSeq, unsigned timeoutMs);
    // Queues one frame; false unless id names a live connection.
    bool Send(uint32_t connId, const void* data, int32_t len);
    // Closes the connection or listener on the socket thread; its OnDisconnect follows.
    void Disconnect(uint32_t connId);
    // The peer's dotted address, empty when there is none.
    std::string GetPeerName(uint32_t connId);
    // The last transport error. While a disconnect is being delivered: the text
    // that closed that connection ("" for a local Disconnect).
    std::string GetErrorString();
    void CleanError();

    BasicNetwork& Basic() { return basic_; }

private:
    // Connect with the choice of reading at once (see BasicNetwork::Add).
    bool Open(uint32_t ip, uint16_t port, uint32_t* outId, unsigned timeoutMs, bool reading);
    // Tells the callback of every finished asynchronous connect.
    void DeliverResults();
    static void* ConnectThreadMain(void* self);
    void ConnectLoop();
    bool StartConnectThreads();
    void StopConnectThreads();
    void Deliver(Job* job);

    NetworkConfig config_;
    _ThreadQueue<Job*> jobs_;
    BasicNetwork basic_;
    INetworkCallback* callback_;
    DefaultCallback defaultCallback_;
    std::string deliveringError_;
    bool delivering_ = false;
    int32_t nextSeq_ = 0;
    _ThreadQueue<ConnectStruct> requests_{kConnectQueueCapacity};
    _ThreadQueue<ConnectResult> results_{kConnectQueueCapacity};
    std::atomic<int> requestsWaiting_{0};
    Thread connectThreads_[2];
    Event wake_;
    std::atomic<bool> connectRunning_{false};
    std::deque<Job*> heldDisconnects_;
};

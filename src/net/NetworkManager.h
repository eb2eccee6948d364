#pragma once
// The process-wide network: configures Network ({512 jobs, 1 MiB frames}) and
// fans every event out to up to 32 registered IEngineNetCallback objects.
// Main thread only.
#include <cstdint>
#include <string>

#include "net/Network.h"
#include "net/NetworkCallback.h"

class NetworkManager {
public:
    static constexpr uint32_t kJobQueueCapacity = 512;
    static constexpr uint32_t kMaxMessageLength = 1048576;
    static constexpr int kMaxCallbacks = 32;

    // Created on first use.
    static NetworkManager* GetSingleton();
    // Null until the first GetSingleton (and after DestroySingleton).
    static NetworkManager* Current();
    // Destroys the singleton; the next GetSingleton makes a fresh one.
    static void DestroySingleton();

    // Appends a receiver of every event. A callback already registered, a null
    // one and a 33rd are ignored. Not owned.
    void RegisterCallback(IEngineNetCallback* callback);
    // Forgets a callback (before it is destroyed).
    void UnregisterCallback(IEngineNetCallback* callback);
    // Routes events to the registered callbacks again and starts the socket thread.
    bool Start();
    // Delivers pending events.
    void Update();
    // Stops all threads; undelivered messages are dropped, disconnects wait for
    // the next Start. Until then no event is delivered.
    void Stop();
    bool IsRunning() const { return network_.IsRunning(); }

    // ip null or unparsable: all interfaces.
    bool Listen(uint16_t port, int backlog, const char* ip, uint32_t* outId);
    // Resolves host (name or dotted address, first IPv4 address) on this thread, then connects.
    bool Connect(const char* host, uint16_t port, uint32_t* outId, unsigned timeoutMs);
    bool Connect(uint32_t ip, uint16_t port, uint32_t* outId, unsigned timeoutMs);
    // Resolves on this thread, then queues an asynchronous connect.
    bool ConnectAsyn(const char* host, uint16_t port, int32_t* outSeq, unsigned timeoutMs);
    bool ConnectAsyn(uint32_t ip, uint16_t port, int32_t* outSeq, unsigned timeoutMs);
    bool Send(uint32_t connId, const void* data, int32_t len);
    void Disconnect(uint32_t connId);
    // Empty for a listener, a dead id or a failed lookup.
    std::string GetPeerName(uint32_t connId);
    std::string GetErrorString();
    void CleanError();

    Network& GetNetwork() { return network_; }

private:
    class GsNetCallback : public INetworkCallback {
    public:
        explicit GsNetCallback(NetworkManager* owner) : owner_(owner) {}
        void OnAccept(unsigned short listenPort, unsigned int connId, unsigned int peerIp,
                      unsigned short peerPort) override;
        void OnRecv(unsigned int connId, const char* data, unsigned int len) override;
        void OnDisconnect(unsigned int connId) override;
        void OnConnect(bool ok, int seq, unsigned int connId, unsigned int ip, unsigned short port) override;

    private:
        NetworkManager* owner_;
    };

    NetworkManager();
    ~NetworkManager();
    // The address to connect to: host resolved, first IPv4 address, host order.
    static bool Resolve(const char* host, uint16_t port, uint32_t* outIp);
    template <class Call>
    void ForEachCallback(Call call);

    NetworkConfig config_{kJobQueueCapacity, kMaxMessageLength};
    Network network_;
    GsNetCallback callback_;
    IEngineNetCallback* callbacks_[kMaxCallbacks] = {};
    int callbackCount_ = 0;
};

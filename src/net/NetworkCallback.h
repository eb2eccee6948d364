#pragma once
// The interfaces through which network events reach their receivers. Every
// operation runs on the main thread, inside the network's Update.

// What Network delivers to (one at a time).
class INetworkCallback {
public:
    virtual ~INetworkCallback() = default;
    virtual void OnAccept(unsigned short listenPort, unsigned int connId, unsigned int peerIp,
                          unsigned short peerPort) = 0;
    // data is valid for the call only.
    virtual void OnRecv(unsigned int connId, const char* data, unsigned int len) = 0;
    virtual void OnDisconnect(unsigned int connId) = 0;
    virtual void OnConnect(bool ok, int seq, unsigned int connId, unsigned int ip, unsigned short port) = 0;
};

// Drops every event.
class DefaultCallback : public INetworkCallback {
public:
    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int, const char*, unsigned int) override {}
    void OnDisconnect(unsigned int) override {}
    void OnConnect(bool, int, unsigned int, unsigned int, unsigned short) override {}
};

// What the upper layers implement and register with NetworkManager.
class IEngineNetCallback {
public:
    virtual ~IEngineNetCallback() = default;
    virtual void OnAccept(unsigned short listenPort, unsigned int connId, unsigned int peerIp,
                          unsigned short peerPort) = 0;
    // data is valid for the call only.
    virtual void OnRecv(unsigned int connId, const char* data, int len) = 0;
    virtual void OnDisconnect(unsigned int connId) = 0;
    virtual void OnConnect(bool ok, int seq, unsigned int connId, unsigned int ip, unsigned short port) = 0;
};

// The id of no connection.
constexpr unsigned int kInvalidConnId = 0xFFFFFFFFu;

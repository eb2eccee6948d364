/*
 * Holds the single manager object and connects callers to the Network inside it. Requests go
 * straight to network_, and the host-name overloads first resolve the name on the calling thread.
 * Events come back through callback_, whose overrides repeat each one to the registered receivers
 * by way of ForEachCallback. Start attaches callback_ to network_ and Stop detaches it, so events
 * flow between these two calls.
 */
#include "net/NetworkManager.h"

#include <arpa/inet.h>

#include <cstdio>

#include "net/PISocket.h"

namespace {
NetworkManager* g_manager = nullptr;
}  // namespace

NetworkManager* NetworkManager::GetSingleton() {
    if (g_manager == nullptr) g_manager = new NetworkManager();
    return g_manager;
}

NetworkManager* NetworkManager::Current() { return g_manager; }

// Clears g_manager before the delete, so whatever runs during destruction already sees null from
// Current().
void NetworkManager::DestroySingleton() {
    NetworkManager* manager = g_manager;
    g_manager = nullptr;
    delete manager;
}

// network_ is built from config_, so config_ must stay declared before it in the class. callback_
// merely stores the pointer to this unfinished object.
NetworkManager::NetworkManager() : network_(config_), callback_(this) {
    PISocket::Startup();
    network_.RegisterCallback(&callback_);
}

// Members die in reverse order, callback_ before network_. Detaching here keeps network_ from
// holding a pointer to a destroyed callback.
NetworkManager::~NetworkManager() { network_.RegisterCallback(nullptr); }

void NetworkManager::RegisterCallback(IEngineNetCallback* callback) {
    if (callback == nullptr || callbackCount_ >= kMaxCallbacks) return;
    for (int i = 0; i < callbackCount_; ++i)
        if (callbacks_[i] == callback) return;
    callbacks_[callbackCount_++] = callback;
}

// Closes the gap by shifting the later entries down, which keeps delivery in registration order:
// removing B from A, B, C leaves A, C. An unknown pointer changes nothing.
void NetworkManager::UnregisterCallback(IEngineNetCallback* callback) {
    for (int i = 0; i < callbackCount_; ++i) {
        if (callbacks_[i] != callback) continue;
        for (int j = i + 1; j < callbackCount_; ++j) callbacks_[j - 1] = callbacks_[j];
        callbacks_[--callbackCount_] = nullptr;
        return;
    }
}

bool NetworkManager::Start() {
    // Needed on a restart, since Stop has detached callback_.
    network_.RegisterCallback(&callback_);
    return network_.Start();
}

void NetworkManager::Update() { network_.Update(); }

void NetworkManager::Stop() {
    network_.Stop();
    network_.RegisterCallback(nullptr);
}

bool NetworkManager::Listen(uint16_t port, int backlog, const char* ip, uint32_t* outId) {
    return network_.Listen(port, backlog, ip, outId);
}

bool NetworkManager::Resolve(const char* host, uint16_t port, uint32_t* outIp) {
    // The longest port text, "65535", takes six bytes with its terminating zero.
    char service[8];
    snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    sockaddr_in address;
    // On failure *outIp is left unwritten. The port stored in address goes unused, as callers pass
    // their own port along with the address.
    if (PISocket::GetIPList(host, service, &address, 1) != 1) return false;
    *outIp = ntohl(address.sin_addr.s_addr);
    return true;
}

// timeoutMs is handed to the connect alone; the time spent in the name lookup comes on top of it.
bool NetworkManager::Connect(const char* host, uint16_t port, uint32_t* outId, unsigned timeoutMs) {
    uint32_t ip = 0;
    if (!Resolve(host, port, &ip)) return false;
    return network_.Connect(ip, port, outId, timeoutMs);
}

bool NetworkManager::Connect(uint32_t ip, uint16_t port, uint32_t* outId, unsigned timeoutMs) {
    return network_.Connect(ip, port, outId, timeoutMs);
}

// A failed lookup returns false before network_ is asked, so *outSeq stays unwritten and there is
// no sequence number to wait for.
bool NetworkManager::ConnectAsyn(const char* host, uint16_t port, int32_t* outSeq, unsigned timeoutMs) {
    uint32_t ip = 0;
    if (!Resolve(host, port, &ip)) return false;
    return network_.ConnectAsyn(ip, port, outSeq, timeoutMs);
}

bool NetworkManager::ConnectAsyn(uint32_t ip, uint16_t port, int32_t* outSeq, unsigned timeoutMs) {
    return network_.ConnectAsyn(ip, port, outSeq, timeoutMs);
}

bool NetworkManager::Send(uint32_t connId, const void* data, int32_t len) { return network_.Send(connId, data, len); }

void NetworkManager::Disconnect(uint32_t connId) { network_.Disconnect(connId); }

std::string NetworkManager::GetPeerName(uint32_t connId) { return network_.GetPeerName(connId); }

std::string NetworkManager::GetErrorString() { return network_.GetErrorString(); }

void NetworkManager::CleanError() { network_.CleanError(); }

// Each fan-out walks a copy, skipping callbacks unregistered meanwhile: a
// callback may register or unregister others.
template <class Call>
void NetworkManager::ForEachCallback(Call call) {
    // A callback added during the walk is absent from this copy and first hears the next event.
    IEngineNetCallback* list[kMaxCallbacks];
    int count = callbackCount_;
    for (int i = 0; i < count; ++i) list[i] = callbacks_[i];
    for (int i = 0; i < count; ++i) {
        bool registered = false;
        // Looks in the live array before the call. If A unregisters and destroys B while handling
        // an event, B's old pointer is compared but not dereferenced.
        for (int j = 0; j < callbackCount_ && !registered; ++j) registered = callbacks_[j] == list[i];
        if (registered) call(list[i]);
    }
}

void NetworkManager::GsNetCallback::OnAccept(unsigned short listenPort, unsigned int connId, unsigned int peerIp,
                                             unsigned short peerPort) {
    owner_->ForEachCallback(
        [&](IEngineNetCallback* callback) { callback->OnAccept(listenPort, connId, peerIp, peerPort); });
}

void NetworkManager::GsNetCallback::OnRecv(unsigned int connId, const char* data, unsigned int len) {
    // Every receiver gets the same data pointer, not a copy of its own. The configured frame limit
    // of 1,048,576 bytes lets len fit an int.
    owner_->ForEachCallback(
        [&](IEngineNetCallback* callback) { callback->OnRecv(connId, data, static_cast<int>(len)); });
}

void NetworkManager::GsNetCallback::OnDisconnect(unsigned int connId) {
    owner_->ForEachCallback([&](IEngineNetCallback* callback) { callback->OnDisconnect(connId); });
}

void NetworkManager::GsNetCallback::OnConnect(bool ok, int seq, unsigned int connId, unsigned int ip,
                                              unsigned short port) {
    owner_->ForEachCallback([&](IEngineNetCallback* callback) { callback->OnConnect(ok, seq, connId, ip, port); });
}

/*
 * Holds the one manager object and passes script calls on to the network, turning failures into
 * kInvalidConnId, -1, false or an empty string. The analyzer is the callback for network events:
 * Start registers it, and Update has the network deliver to it. Teardown runs through Destroy,
 * after which network_ is null and the forwarding methods do nothing or return their failure
 * value.
 */
#include "net/CCNetManager.h"

#include "net/NetworkManager.h"
#include "net/ProtocalAnalyzer.h"

namespace {
CCNetManager* g_netManager = nullptr;
}  // namespace

CCNetManager* CCNetManager::sharedNetManager() {
    if (g_netManager == nullptr) {
        // The pointer is set before Init runs, so code reached from Init that asks for the manager
        // gets this object instead of creating a second one.
        g_netManager = new CCNetManager();
        g_netManager->analyzer_->Init();
    }
    return g_netManager;
}

CCNetManager* CCNetManager::Existing() { return g_netManager; }

CCNetManager::CCNetManager() : network_(NetworkManager::GetSingleton()), analyzer_(new ProtocalAnalyzer()) {}

CCNetManager::~CCNetManager() {
    if (g_netManager == this) g_netManager = nullptr;
    // A null analyzer_ means DeleteMe has already run Destroy; otherwise the last reference went
    // away without it and the teardown happens here.
    if (analyzer_ != nullptr) Destroy();
}

void CCNetManager::Destroy() {
    // The analyzer is unregistered before it is deleted, so the network never holds a pointer to a
    // dead callback.
    if (NetworkManager* network = NetworkManager::Current()) network->UnregisterCallback(analyzer_);
    NetworkManager::DestroySingleton();
    network_ = nullptr;
    delete analyzer_;
    analyzer_ = nullptr;
}

void CCNetManager::Start() {
    if (network_ == nullptr) return;
    network_->RegisterCallback(analyzer_);
    network_->Start();
}

void CCNetManager::Update() {
    if (network_ == nullptr) return;
    // A depth rather than a flag, because a callback may call Update again; only the outermost
    // call may carry out a pending deletion.
    ++updateDepth_;
    network_->Update();
    --updateDepth_;
    // DeleteMe may free this object, so nothing may touch a member after it.
    if (updateDepth_ == 0 && deletePending_) DeleteMe();
}

void CCNetManager::Stop() {
    if (network_ != nullptr) network_->Stop();
}

void CCNetManager::DeleteMe() {
    if (g_netManager != this) return;
    if (updateDepth_ > 0) {
        // The network is still delivering; it goes once Update returns.
        deletePending_ = true;
        return;
    }
    // Reset first, so "Protocal" finds no manager from here on.
    g_netManager = nullptr;
    Destroy();
    // If someone else still holds a reference, the object lives on with a null network_.
    release();
}

uint32_t CCNetManager::Listen(uint16_t port, int backlog, const char* ip) {
    uint32_t id = kInvalidConnId;
    if (network_ == nullptr || !network_->Listen(port, backlog, ip, &id)) return kInvalidConnId;
    return id;
}

uint32_t CCNetManager::Connect(uint32_t ip, uint16_t port, unsigned timeoutMs) {
    uint32_t id = kInvalidConnId;
    if (network_ == nullptr || !network_->Connect(ip, port, &id, timeoutMs)) return kInvalidConnId;
    return id;
}

uint32_t CCNetManager::Connect(const char* host, uint16_t port, unsigned timeoutMs) {
    uint32_t id = kInvalidConnId;
    if (network_ == nullptr || host == nullptr || !network_->Connect(host, port, &id, timeoutMs)) return kInvalidConnId;
    return id;
}

int32_t CCNetManager::ConnectAsyn(uint32_t ip, uint16_t port, unsigned timeoutMs) {
    int32_t seq = -1;
    if (network_ == nullptr || !network_->ConnectAsyn(ip, port, &seq, timeoutMs)) return -1;
    return seq;
}

int32_t CCNetManager::ConnectAsyn(const char* host, uint16_t port, unsigned timeoutMs) {
    int32_t seq = -1;
    if (network_ == nullptr || host == nullptr || !network_->ConnectAsyn(host, port, &seq, timeoutMs)) return -1;
    return seq;
}

bool CCNetManager::Send(uint32_t connId, const char* data, int32_t len) {
    return network_ != nullptr && network_->Send(connId, data, len);
}

void CCNetManager::Disconnect(uint32_t connId) {
    if (network_ != nullptr) network_->Disconnect(connId);
}

std::string CCNetManager::GetPeerName(uint32_t connId) {
    return network_ != nullptr ? network_->GetPeerName(connId) : std::string();
}

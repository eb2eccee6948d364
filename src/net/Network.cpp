/*
 * Joins three kinds of threads: the socket thread fills jobs_, two workers turn queued connect
 * requests into results, and the caller of Update hands both to the callback. Update takes results
 * before jobs, and a worker starts reading a connection only after queuing its result; together
 * this keeps OnConnect ahead of that connection's data. The workers start with the first
 * ConnectAsyn. On shutdown they end before the socket thread, since they call into basic_.
 */
#include "net/Network.h"

#include <arpa/inet.h>

#include "net/Job.h"
#include "net/ListenHandler.h"
#include "net/PISocket.h"
#include "net/TcpHandler.h"

Network::Network(const NetworkConfig& config)
    : config_(config), jobs_(config.jobQueueCapacity), basic_(&jobs_), callback_(&defaultCallback_) {}

// Remaining jobs are freed without a callback, once no thread can add more and while basic_, which
// finishes them, still exists.
Network::~Network() {
    StopConnectThreads();
    basic_.Stop();
    Job* job = nullptr;
    while (jobs_.Pop(&job, 0)) basic_.FinishJob(job);
    for (Job* held : heldDisconnects_) basic_.FinishJob(held);
    heldDisconnects_.clear();
}

void Network::RegisterCallback(INetworkCallback* callback) {
    callback_ = callback != nullptr ? callback : &defaultCallback_;
}

bool Network::Start() { return basic_.Start(); }

void Network::Stop() {
    StopConnectThreads();
    basic_.Stop();
    Job* job = nullptr;
    while (jobs_.Pop(&job, 0)) {
        if (job->Kind() == JobKind::Disconnect)
            heldDisconnects_.push_back(job);
        else
            basic_.FinishJob(job);
    }
    basic_.TakeJobsForStop(&heldDisconnects_);
}

// A disconnect's id is copied because it is needed after FinishJob has taken the job; it is
// released last, when the callback has returned.
void Network::Deliver(Job* job) {
    if (job->Kind() != JobKind::Disconnect) {
        job->Invoke(callback_);
        basic_.FinishJob(job);
        return;
    }
    auto* disconnect = static_cast<JobDisconect*>(job);
    uint32_t connId = disconnect->ConnId();
    // The error text belongs to this connection, not to whichever failed last.
    deliveringError_ = disconnect->Error();
    delivering_ = true;
    job->Invoke(callback_);
    delivering_ = false;
    deliveringError_.clear();
    basic_.FinishJob(job);
    basic_.ReleaseId(connId);
}

void Network::Update() {
    if (!basic_.IsRunning()) return;
    // Results first: a new connection's first message must not arrive before
    // the script learned its id.
    DeliverResults();
    while (!heldDisconnects_.empty() && basic_.IsRunning()) {
        Job* job = heldDisconnects_.front();
        // Removed before delivery, because the callback may call Stop, which adds to this list and
        // ends the loop.
        heldDisconnects_.pop_front();
        Deliver(job);
    }
    Job* job = nullptr;
    // The budget bounds the call when the socket thread refills the queue as fast as it empties.
    // Pop is tested last, so no job is taken out and then left undelivered.
    unsigned budget = jobs_.Capacity();
    while (budget-- > 0 && basic_.IsRunning() && jobs_.Pop(&job, 0)) {
        // A connection is read only once its result is queued, so a result that
        // came in while this loop ran goes before that connection's first job.
        DeliverResults();
        Deliver(job);
    }
    basic_.NotifyDrained();
}

void Network::DeliverResults() {
    ConnectResult result;
    while (results_.Pop(&result, 0))
        callback_->OnConnect(result.ok, result.seq, result.connId, result.ip, result.port);
}

bool Network::Listen(uint16_t port, int backlog, const char* ip, uint32_t* outId) {
    auto* listener = new ListenHandler(static_cast<int32_t>(config_.maxMessageLength));
    if (!listener->Listen(port, backlog, ip)) {
        delete listener;
        return false;
    }
    uint32_t id = basic_.Add(listener);
    if (id == kInvalidConnId) {
        delete listener;
        return false;
    }
    if (outId != nullptr) *outId = id;
    return true;
}

bool Network::Connect(const char* ip, uint16_t port, uint32_t* outId, unsigned timeoutMs) {
    in_addr address;
    if (ip == nullptr || inet_pton(AF_INET, ip, &address) != 1) return false;
    return Connect(ntohl(address.s_addr), port, outId, timeoutMs);
}

bool Network::Connect(uint32_t ip, uint16_t port, uint32_t* outId, unsigned timeoutMs) {
    return Open(ip, port, outId, timeoutMs, true);
}

// Also runs on the workers, so it uses only config_ and basic_, no main-thread state. With reading
// false the caller must call StartReading later. Until Add succeeds, the handler is still owned
// here.
bool Network::Open(uint32_t ip, uint16_t port, uint32_t* outId, unsigned timeoutMs, bool reading) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    int fd = PISocket::Connect(address, timeoutMs);
    if (fd < 0) return false;
    auto* connection = new TcpHandler(fd, static_cast<int32_t>(config_.maxMessageLength));
    uint32_t id = basic_.Add(connection, reading);
    if (id == kInvalidConnId) {
        delete connection;
        return false;
    }
    if (outId != nullptr) *outId = id;
    return true;
}

bool Network::ConnectAsyn(const char* ip, uint16_t port, int32_t* outSeq, unsigned timeoutMs) {
    in_addr address;
    if (ip == nullptr || inet_pton(AF_INET, ip, &address) != 1) return false;
    return ConnectAsyn(ntohl(address.s_addr), port, outSeq, timeoutMs);
}

bool Network::ConnectAsyn(uint32_t ip, uint16_t port, int32_t* outSeq, unsigned timeoutMs) {
    if (!StartConnectThreads()) return false;
    // A number is used up even if the queue turns out to be full, so sequence numbers can have
    // gaps.
    int32_t seq = nextSeq_++;
    if (outSeq != nullptr) *outSeq = seq;
    if (!requests_.Push({seq, ip, port, timeoutMs}, 0)) return false;
    // Counted after the push, so a worker that sees the count can already find the request.
    requestsWaiting_.fetch_add(1);
    wake_.Signal();
    return true;
}

bool Network::StartConnectThreads() {
    if (connectRunning_.load()) return true;
    // Set before the threads run, since ConnectLoop returns at once when it is false.
    connectRunning_.store(true);
    bool ok = true;
    for (Thread& thread : connectThreads_) ok = thread.Run(&Network::ConnectThreadMain, this, kConnectThreadStack) && ok;
    if (!ok) {
        StopConnectThreads();
        return false;
    }
    return true;
}

void Network::StopConnectThreads() {
    // exchange lets a repeated call, such as the destructor's after Stop, return without joining
    // again. A worker inside Open finishes that attempt first, so Join may have to wait for it.
    if (!connectRunning_.exchange(false)) return;
    wake_.Broadcast();
    wake_.Broadcast();
    for (Thread& thread : connectThreads_) thread.Join();
}

void* Network::ConnectThreadMain(void* self) {
    static_cast<Network*>(self)->ConnectLoop();
    return nullptr;
}

void Network::ConnectLoop() {
    while (connectRunning_.load()) {
        ConnectStruct request;
        if (!requests_.Pop(&request, 0)) {
            wake_.WaitFor([this] { return !connectRunning_.load() || requestsWaiting_.load() > 0; }, 1000);
            continue;
        }
        requestsWaiting_.fetch_sub(1);
        uint32_t connId = kInvalidConnId;
        // Not read until its result is queued: the script learns the id before
        // anything that arrives on the connection.
        bool ok = Open(request.ip, request.port, &connId, request.timeoutMs, false);
        ConnectResult result{request.seq, request.ip, request.port, ok, ok ? connId : kInvalidConnId};
        bool queued = false;
        while (!(queued = results_.Push(result, 100))) {
            if (connectRunning_.load()) continue;
            // Nobody will hear of this connection: close it rather than leak it.
            if (ok) basic_.Disconnect(connId);
            break;
        }
        if (queued && ok) basic_.StartReading(connId);
    }
}

bool Network::Send(uint32_t connId, const void* data, int32_t len) { return basic_.SendPackage(connId, data, len); }

void Network::Disconnect(uint32_t connId) { basic_.Disconnect(connId); }

std::string Network::GetPeerName(uint32_t connId) { return basic_.PeerName(connId); }

// delivering_ decides, not an empty text, because "" is a real answer for a local Disconnect.
std::string Network::GetErrorString() { return delivering_ ? deliveringError_ : basic_.GetLastError(); }

void Network::CleanError() {
    // Both texts go, so GetErrorString called later in the same OnDisconnect is empty too.
    deliveringError_.clear();
    basic_.CleanLastError();
}

/*
 * Runs a socket thread that waits on epoll for the registered handlers and passes jobs to a
 * consumer through jobQueue_. Each pass of WorkFunc carries out removals, eases backpressure,
 * moves waiting jobs, then waits and calls the ready handlers. Other threads reach connections by
 * id under tableMutex_ and only queue a removal; the handler is deleted on the socket thread, or
 * by the destructor once that thread has ended. An id travels with its generation, so late events
 * and removals cannot hit a newer connection with the same id.
 */
#include "net/BasicNetwork.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "net/Job.h"
#include "net/NetworkCallback.h"
#include "net/NetworkHandler.h"
#include "net/PISocket.h"
#include "net/TcpHandler.h"

namespace {
// Equals a connection's token only if id and generation are both 0xFFFFFFFF.
constexpr uint64_t kWakeToken = ~0ull;
constexpr size_t kSocketThreadStack = 1024 * 1024;

// Generation 2 and id 5 give 0x0000000200000005; WorkFunc splits it again.
uint64_t Token(uint32_t id, uint32_t generation) { return static_cast<uint64_t>(generation) << 32 | id; }
}  // namespace

BasicNetwork::BasicNetwork(_ThreadQueue<Job*>* jobQueue)
    : jobQueue_(jobQueue), events_(kMaxEvents), readBuffer_(kReadBufferBytes) {
    readable_.reserve(kMaxEvents);
    writable_.reserve(kMaxEvents);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ >= 0 && wakeFd_ >= 0) {
        epoll_event event{};
        // Level-triggered, unlike the connections: a wake stays reported until the counter is
        // read.
        event.events = EPOLLIN;
        event.data.u64 = kWakeToken;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &event);
    }
}

// Stop joins the thread first, since CloseAll deletes handlers that the loop may be using.
BasicNetwork::~BasicNetwork() {
    Stop();
    CloseAll();
    if (epoll_ >= 0) close(epoll_);
    if (wakeFd_ >= 0) close(wakeFd_);
    for (Job* job : jobList_) delete job;
    jobList_.clear();
}

void BasicNetwork::CloseAll() {
    MutexLock lock(tableMutex_);
    for (uint32_t id = table_.Begin(); id < table_.End(); ++id) {
        if (!table_.InUse(id)) continue;
        BasicNetworkHandler* handler = table_.At(id).handler;
        table_.Erase(id);
        if (handler->fd >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, handler->fd, nullptr);
        handler->network = nullptr;  // no jobs for a network that is going away
        handler->OnClose();
        delete handler;
    }
}

bool BasicNetwork::Start() {
    if (!stop_.load()) return true;
    if (epoll_ < 0 || wakeFd_ < 0) return false;
    // Cleared before the thread runs, or WorkFunc could see the old value and leave at once.
    stop_.store(false);
    if (!thread_.Run(&BasicNetwork::ThreadMain, this, kSocketThreadStack)) {
        stop_.store(true);
        return false;
    }
    return true;
}

void BasicNetwork::Stop() {
    if (stop_.load()) return;
    // Set before the wake, so the loop sees it when epoll_wait returns.
    stop_.store(true);
    Wake();
    thread_.Join();
}

void BasicNetwork::Wake() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    // Wakes add up in the eventfd counter and merge into one event. A write refused because the
    // counter is full loses nothing, as the descriptor is readable already.
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
}

void* BasicNetwork::ThreadMain(void* self) {
    static_cast<BasicNetwork*>(self)->WorkFunc();
    return nullptr;
}

// Needs tableMutex_ held. EPOLLOUT is watched only while bytes are pending; switching it on
// through EPOLL_CTL_MOD also reports a socket that is writable already, so no edge is missed.
bool BasicNetwork::SetWatchLocked(const RegisterTableItem& item, bool write) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLET | (write ? static_cast<uint32_t>(EPOLLOUT) : 0u);
    event.data.u64 = Token(item.handler->id, item.handler->generation);
    return epoll_ctl(epoll_, EPOLL_CTL_MOD, item.handler->fd, &event) == 0;
}

// Registers the handler and returns its id. With reading false no input is reported until
// StartReading. The lock is held until epoll knows the socket, so an early event finds the entry
// complete. After success the network deletes the handler; on failure it stays with the caller.
uint32_t BasicNetwork::Add(BasicNetworkHandler* handler, bool reading) {
    if (handler == nullptr || handler->fd < 0 || epoll_ < 0) return kInvalidConnId;
    MutexLock lock(tableMutex_);
    uint32_t id = table_.Insert(handler);
    RegisterTableItem& item = table_.At(id);
    handler->network = this;
    handler->id = id;
    handler->generation = item.generation;
    epoll_event event{};
    event.events = reading ? EPOLLIN | EPOLLET : EPOLLET;
    event.data.u64 = Token(id, item.generation);
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, handler->fd, &event) != 0) {
        table_.Erase(id);
        // No one has seen this id yet, so it can be reused without waiting for a disconnect to be
        // delivered.
        table_.Release(id);
        handler->network = nullptr;
        handler->id = kInvalidConnId;
        return kInvalidConnId;
    }
    return id;
}

bool BasicNetwork::StartReading(uint32_t id) {
    MutexLock lock(tableMutex_);
    RegisterTableItem* item = table_.Find(id);
    if (item == nullptr) return false;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLET;
    event.data.u64 = Token(id, item->generation);
    // A modified edge-triggered entry reports data that is already waiting.
    return epoll_ctl(epoll_, EPOLL_CTL_MOD, item->handler->fd, &event) == 0;
}

bool BasicNetwork::SendPackage(uint32_t id, const void* data, int32_t len) {
    if (len < 0 || (len > 0 && data == nullptr)) return false;
    MutexLock lock(tableMutex_);
    RegisterTableItem* item = table_.Find(id);
    if (item == nullptr || item->handler->isListener) return false;
    auto* connection = static_cast<TcpHandler*>(item->handler);
    // A frame is four bytes longer than its data: 100 bytes make 104, and if 60 go out directly,
    // 44 are added to pendingWrite.
    int64_t frameBytes = static_cast<int64_t>(len) + 4;
    // Nothing queued or in flight (the socket thread keeps one byte counted until
    // its buffer is out): the frame may go straight to the socket, in order,
    // sparing the socket thread a wake-up. What the socket does not take at once
    // is queued as usual.
    int64_t sent = item->pendingWrite == 0 ? connection->SendDirect(data, len) : 0;
    if (sent == frameBytes) return true;
    if (!connection->QueueFrame(data, len, sent)) {
        // Out of memory with part of the frame on the wire: the stream is lost.
        if (sent > 0) {
            // Taken inside tableMutex_. Code holding removalMutex_ must therefore not ask for
            // tableMutex_, or the two could deadlock.
            MutexLock removalLock(removalMutex_);
            removals_.push_back({id, item->generation});
        }
        return false;
    }
    // Only the step up from zero needs the watch; with more pending it is on already.
    if (item->pendingWrite == 0) SetWatchLocked(*item, true);
    item->pendingWrite += frameBytes - sent;
    return true;
}

bool BasicNetwork::RegisterWrite(uint32_t id, int64_t bytes) {
    MutexLock lock(tableMutex_);
    RegisterTableItem* item = table_.Find(id);
    if (item == nullptr) return false;
    if (item->pendingWrite == 0 && bytes > 0) SetWatchLocked(*item, true);
    item->pendingWrite += bytes;
    return true;
}

void BasicNetwork::UnregisterWrite(uint32_t id, int64_t bytes) {
    MutexLock lock(tableMutex_);
    RegisterTableItem* item = table_.Find(id);
    if (item == nullptr) return;
    item->pendingWrite -= bytes;
    if (item->pendingWrite <= 0) {
        item->pendingWrite = 0;
        SetWatchLocked(*item, false);
    }
}

// Only notes the connection and wakes the loop; RunRemovals closes it. The generation is read now,
// so a later owner of the id is left alone.
void BasicNetwork::Disconnect(uint32_t id) {
    Ref ref;
    {
        MutexLock lock(tableMutex_);
        RegisterTableItem* item = table_.Find(id);
        if (item == nullptr) return;
        ref = {id, item->generation};
    }
    {
        MutexLock lock(removalMutex_);
        removals_.push_back(ref);
    }
    Wake();
}

// Does not wake the loop, so the removal waits for its next pass.
void BasicNetwork::QueueRemoval(const BasicNetworkHandler& handler) {
    MutexLock lock(removalMutex_);
    removals_.push_back({handler.id, handler.generation});
}

std::string BasicNetwork::PeerName(uint32_t id) {
    MutexLock lock(tableMutex_);
    RegisterTableItem* item = table_.Find(id);
    if (item == nullptr || item->handler->isListener || item->handler->fd < 0) return {};
    sockaddr_in peer{};
    if (PISocket::PeerName(item->handler->fd, &peer) != 0 || peer.sin_family != AF_INET) return {};
    return PISocket::IPToString(ntohl(peer.sin_addr.s_addr));
}

bool BasicNetwork::IsListener(uint32_t id) {
    MutexLock lock(tableMutex_);
    RegisterTableItem* item = table_.Find(id);
    return item != nullptr && item->handler->isListener;
}

// The lock is gone on return, so the pointer holds only until the handler is removed.
BasicNetworkHandler* BasicNetwork::HandlerForTest(uint32_t id) {
    MutexLock lock(tableMutex_);
    RegisterTableItem* item = table_.Find(id);
    return item != nullptr ? item->handler : nullptr;
}

uint32_t BasicNetwork::LiveHandlers() {
    MutexLock lock(tableMutex_);
    return table_.LiveCount();
}

void BasicNetwork::SetLastError(const char* text) {
    MutexLock lock(tableMutex_);
    snprintf(lastError_, sizeof lastError_, "%s", text);
}

std::string BasicNetwork::GetLastError() {
    MutexLock lock(tableMutex_);
    return lastError_;
}

void BasicNetwork::CleanLastError() {
    MutexLock lock(tableMutex_);
    lastError_[0] = '\0';
}

// Counts the job before handing it over, because the consumer may finish and delete it at once.
// jobList_ has no lock, so while the loop runs this must be called on the socket thread.
void BasicNetwork::PushJob(Job* job) {
    pendingJobs_.fetch_add(1, std::memory_order_relaxed);
    pendingBytes_.fetch_add(job->PayloadBytes(), std::memory_order_relaxed);
    // Straight into the queue while nothing older waits in the list.
    if (jobList_.empty() && jobQueue_->Push(job, 0)) return;
    jobList_.push_back(job);
}

void BasicNetwork::FinishJob(Job* job) {
    pendingJobs_.fetch_sub(1, std::memory_order_relaxed);
    // PayloadBytes must still give what PushJob added, or the byte count drifts.
    pendingBytes_.fetch_sub(job->PayloadBytes(), std::memory_order_relaxed);
    delete job;
}

void BasicNetwork::ReleaseId(uint32_t id) {
    MutexLock lock(tableMutex_);
    table_.Release(id);
}

void BasicNetwork::NotifyDrained() {
    // The exchange takes the request back, so repeated calls cause one wake.
    if (wantWake_.exchange(false)) Wake();
}

// Empties the list into keep or FinishJob. The kept disconnect jobs stay counted as pending until
// FinishJob gets them.
void BasicNetwork::TakeJobsForStop(std::deque<Job*>* keep) {
    for (Job* job : jobList_) {
        if (job->Kind() == JobKind::Disconnect)
            keep->push_back(job);
        else
            FinishJob(job);
    }
    jobList_.clear();
}

// Remembers a read skipped during a pause, once per connection; UpdateBackpressure makes up for
// it.
void BasicNetwork::DeferRead(const BasicNetworkHandler& handler) {
    for (const Ref& ref : deferredReads_)
        if (ref.id == handler.id && ref.generation == handler.generation) return;
    deferredReads_.push_back({handler.id, handler.generation});
}

void BasicNetwork::RunRemovals() {
    std::vector<Ref> batch;
    {
        MutexLock lock(removalMutex_);
        // Swapping keeps the lock short and lets OnClose queue further removals, which wait for
        // the next pass.
        batch.swap(removals_);
    }
    for (const Ref& ref : batch) {
        BasicNetworkHandler* handler = nullptr;
        {
            MutexLock lock(tableMutex_);
            RegisterTableItem* item = table_.Find(ref.id);
            if (item == nullptr || item->generation != ref.generation) continue;
            handler = item->handler;
            table_.Erase(ref.id);
            // Leaves epoll before OnClose, while the descriptor is still known.
            if (handler->fd >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, handler->fd, nullptr);
        }
        // The id is reused only after the main thread delivered the disconnect.
        if (!handler->OnClose()) ReleaseId(ref.id);
        delete handler;
    }
}

void BasicNetwork::MoveJobsToQueue() {
    // Asked before trying, so room made meanwhile is not missed: the main thread
    // wakes this thread once it has taken jobs.
    wantWake_.store(true);
    while (!jobList_.empty()) {
        if (!jobQueue_->Push(jobList_.front(), 0)) break;
        jobList_.pop_front();
    }
    // The request stays while jobs wait or reading is paused, as both need the consumer's progress
    // to go on.
    if (jobList_.empty() && !readingPaused_) wantWake_.store(false);
}

// Once over either limit the answer stays true, even if the counts fall, until UpdateBackpressure
// clears it.
bool BasicNetwork::ReadingPaused() {
    if (!readingPaused_)
        readingPaused_ = pendingJobs_.load(std::memory_order_relaxed) > kBacklogJobs ||
                         pendingBytes_.load(std::memory_order_relaxed) > kBacklogBytes;
    return readingPaused_;
}

void BasicNetwork::UpdateBackpressure() {
    if (!ReadingPaused()) return;
    int64_t jobs = pendingJobs_.load(std::memory_order_relaxed);
    int64_t bytes = pendingBytes_.load(std::memory_order_relaxed);
    // Both counts must fall below half, which avoids flipping at the limit: were kBacklogJobs
    // 1000, the pause would start at 1001 jobs and end at 499.
    if (jobs >= kBacklogJobs / 2 || bytes >= kBacklogBytes / 2) return;
    // Cleared and swapped before the calls, since a handler may reach the limit again and defer
    // itself anew.
    readingPaused_ = false;
    std::vector<Ref> resume;
    resume.swap(deferredReads_);
    for (const Ref& ref : resume) {
        BasicNetworkHandler* handler = nullptr;
        {
            MutexLock lock(tableMutex_);
            RegisterTableItem* item = table_.Find(ref.id);
            if (item != nullptr && item->generation == ref.generation) handler = item->handler;
        }
        // Only this thread removes handlers, so the pointer stays valid.
        if (handler != nullptr) handler->OnCanRead();
    }
}

void BasicNetwork::WorkFunc() {
    while (!stop_.load()) {
        // Backpressure comes before the move, because MoveJobsToQueue looks at readingPaused_ and
        // can pass on jobs that resumed reads have just made.
        RunRemovals();
        UpdateBackpressure();
        MoveJobsToQueue();
        int count = epoll_wait(epoll_, events_.data(), kMaxEvents, kWaitMs);
        if (count < 0) {
            // Other errors may persist, and the sleep keeps the loop from spinning.
            if (errno != EINTR) PISleep(kWaitMs);
            continue;
        }
        readable_.clear();
        writable_.clear();
        {
            // Tokens become pointers under the lock, but the handlers run without it, so they can
            // call methods that take it.
            MutexLock lock(tableMutex_);
            for (int i = 0; i < count; ++i) {
                const epoll_event& event = events_[i];
                if (event.data.u64 == kWakeToken) {
                    uint64_t drained;
                    ssize_t ignored = read(wakeFd_, &drained, sizeof drained);
                    (void)ignored;
                    continue;
                }
                uint32_t id = static_cast<uint32_t>(event.data.u64);
                uint32_t generation = static_cast<uint32_t>(event.data.u64 >> 32);
                RegisterTableItem* item = table_.Find(id);
                // Drops events of a connection removed since, even if its id is in use again.
                if (item == nullptr || item->generation != generation) continue;
                // Errors and hang-ups surface through the next recv.
                if (event.events & (EPOLLIN | EPOLLERR | EPOLLHUP)) readable_.push_back(item->handler);
                if (event.events & EPOLLOUT) writable_.push_back(item->handler);
            }
        }
        for (BasicNetworkHandler* handler : readable_) handler->OnCanRead();
        // A handler in both lists is still alive here: a removal asked for in OnCanRead waits for
        // the next pass.
        for (BasicNetworkHandler* handler : writable_) handler->OnCanWrite();
    }
}

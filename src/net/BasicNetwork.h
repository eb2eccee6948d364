#pragma once
// The socket thread: one edge-triggered epoll set for every registered socket,
// the handler table, write-interest bookkeeping, deferred removal and the list
// of jobs waiting for room in the bounded queue of the main thread.
#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "net/Mutex.h"
#include "net/RAObjList.h"
#include "net/Thread.h"
#include "net/ThreadQueue.h"

class BasicNetworkHandler;
class Job;

class BasicNetwork {
public:
    static constexpr int kMaxEvents = 32768;
    static constexpr int kWaitMs = 100;
    // While more than this waits undelivered, sockets are not read.
    static constexpr int64_t kBacklogJobs = 4096;
    static constexpr int64_t kBacklogBytes = 64ll << 20;
    static constexpr int kReadBufferBytes = 16384;

    explicit BasicNetwork(_ThreadQueue<Job*>* jobQueue);
    // Stops the thread, closes and deletes every handler, deletes every job still listed.
    ~BasicNetwork();
    BasicNetwork(const BasicNetwork&) = delete;
    BasicNetwork& operator=(const BasicNetwork&) = delete;

    // Starts the socket thread unless it runs. False when it could not start.
    bool Start();
    // Sets the stop flag, wakes the thread and joins it.
    void Stop();
    bool IsRunning() const { return !stop_.load(); }

    // Any thread: registers handler and gives it its id; kInvalidConnId (and the
    // handler not taken) when epoll refuses the descriptor. With reading false
    // nothing is read from it until StartReading (its owner announces it first).
    uint32_t Add(BasicNetworkHandler* handler, bool reading = true);
    // Any thread: starts reading a handler added with reading false; whatever
    // arrived meanwhile is read at once. False when the id names nothing live.
    bool StartReading(uint32_t id);
    // Any thread: queues one frame (4-byte length + data) on a live connection.
    bool SendPackage(uint32_t id, const void* data, int32_t len);
    // Any thread: queues a live connection or listener for closing on the socket
    // thread. An id that names nothing live is ignored.
    void Disconnect(uint32_t id);
    // Socket thread: queues the handler's own removal (after an error).
    void QueueRemoval(const BasicNetworkHandler& handler);

    // Write interest: the socket is watched for writability while its count is > 0.
    bool RegisterWrite(uint32_t id, int64_t bytes);
    void UnregisterWrite(uint32_t id, int64_t bytes);

    // The peer's dotted address; empty for a listener, a dead id or a failed lookup.
    std::string PeerName(uint32_t id);
    bool IsListener(uint32_t id);

    // The last transport error, shared by all connections.
    void SetLastError(const char* text);
    std::string GetLastError();
    void CleanLastError();

    // Socket thread: appends a job for the main thread.
    void PushJob(Job* job);
    // Main thread: a job taken from the queue is finished with (delivered or dropped); deletes it.
    void FinishJob(Job* job);
    // Main thread, after a connection's disconnect was delivered: its id may be reused.
    void ReleaseId(uint32_t id);
    // Main thread, after it took jobs from the queue: lets a waiting socket thread refill it.
    void NotifyDrained();
    // Main thread with the thread stopped: moves the listed jobs to keep (disconnects)
    // or deletes them (everything else).
    void TakeJobsForStop(std::deque<Job*>* keep);

    // Socket thread: the backlog is over its bound; readers stop and call DeferRead.
    bool ReadingPaused();
    void DeferRead(const BasicNetworkHandler& handler);
    char* ReadBuffer() { return readBuffer_.data(); }

    // For tests.
    int64_t PendingJobs() const { return pendingJobs_.load(); }
    uint32_t LiveHandlers();
    // The live handler of id, or null; only for driving a handler by hand while the thread is stopped.
    BasicNetworkHandler* HandlerForTest(uint32_t id);

private:
    struct Ref {
        uint32_t id;
        uint32_t generation;
    };

    static void* ThreadMain(void* self);
    void WorkFunc();
    void RunRemovals();
    void MoveJobsToQueue();
    void UpdateBackpressure();
    void Wake();
    // Under the table mutex.
    bool SetWatchLocked(const RegisterTableItem& item, bool write);
    void CloseAll();

    char lastError_[256] = {};
    RAObjList table_;
    Mutex tableMutex_;
    std::vector<Ref> removals_;
    Mutex removalMutex_;
    Thread thread_;
    std::atomic<bool> stop_{true};
    std::deque<Job*> jobList_;
    _ThreadQueue<Job*>* jobQueue_;
    int epoll_ = -1;
    int wakeFd_ = -1;
    std::vector<epoll_event> events_;
    std::vector<BasicNetworkHandler*> readable_;
    std::vector<BasicNetworkHandler*> writable_;
    std::vector<char> readBuffer_;

    std::atomic<int64_t> pendingJobs_{0};
    std::atomic<int64_t> pendingBytes_{0};
    std::atomic<bool> wantWake_{false};
    bool readingPaused_ = false;
    std::vector<Ref> deferredReads_;
};

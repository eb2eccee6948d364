#pragma once
// A condition variable with its own mutex. A Signal with no waiter is lost, so
// waiters that must not miss a wake-up use WaitFor with a predicate: the
// predicate is checked under the same mutex that Signal takes.
#include <pthread.h>

#include "net/Mutex.h"

class Event {
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Waits up to ms milliseconds: 0 signalled, 1 timed out, -1 error.
    int Wait(int ms);
    // Waits until ready() holds or ms pass: 0 ready, 1 timed out, -1 error.
    template <class Ready>
    int WaitFor(Ready ready, int ms) {
        MutexLock lock(mutex_);
        if (ready()) return 0;
        int rc = TimedWaitLocked(ms);
        if (rc < 0) return rc;
        return ready() ? 0 : 1;
    }
    // Wakes one waiter.
    void Signal();
    // Wakes every waiter.
    void Broadcast();

private:
    int TimedWaitLocked(int ms);

    Mutex mutex_;
    pthread_cond_t cond_;
};

/*
 * Wraps a condition variable whose waits are given in milliseconds and turned into absolute
 * deadlines. Signal and Broadcast take the same mutex as the waiters.
 */
#include "net/Event.h"

#include <cerrno>
#include <ctime>

Event::Event() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Time-outs must not jump with the wall clock.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond_, &attr);
    pthread_condattr_destroy(&attr);
}

Event::~Event() { pthread_cond_destroy(&cond_); }

// The caller holds mutex_; the wait releases it while sleeping and holds it again on return.
int Event::TimedWaitLocked(int ms) {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (ms < 0) ms = 0;
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Nanoseconds must stay below one second: 1500 ms from 10.7 s gives 11 s + 1200000000 ns,
    // carried to 12.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int rc = pthread_cond_timedwait(&cond_, mutex_.Native(), &deadline);
    if (rc == 0) return 0;
    if (rc == ETIMEDOUT) return 1;
    return -1;
}

int Event::Wait(int ms) {
    MutexLock lock(mutex_);
    return TimedWaitLocked(ms);
}

void Event::Signal() {
    MutexLock lock(mutex_);
    pthread_cond_signal(&cond_);
}

void Event::Broadcast() {
    MutexLock lock(mutex_);
    pthread_cond_broadcast(&cond_);
}

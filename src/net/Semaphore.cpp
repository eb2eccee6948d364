/*
 * Wraps an unnamed semaphore shared by the threads of one process, resuming waits that a signal
 * interrupts.
 */
#include "net/Semaphore.h"

#include <cerrno>
#include <ctime>

Semaphore::Semaphore(unsigned initial) { sem_init(&sem_, 0, initial); }

Semaphore::~Semaphore() { sem_destroy(&sem_); }

void Semaphore::Down() {
    while (sem_wait(&sem_) != 0 && errno == EINTR) {
    }
}

int Semaphore::TryDown(int ms) {
    if (ms <= 0) {
        while (true) {
            if (sem_trywait(&sem_) == 0) return 0;
            if (errno != EINTR) return 1;
        }
    }
    // An absolute deadline keeps retries after signals from extending the total wait.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Nanoseconds must stay below one billion: 700 ms plus 500 ms carries into 1 s and 200 ms.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (true) {
        if (sem_clockwait(&sem_, CLOCK_MONOTONIC, &deadline) == 0) return 0;
        if (errno != EINTR) return 1;
    }
}

void Semaphore::Up() { sem_post(&sem_); }

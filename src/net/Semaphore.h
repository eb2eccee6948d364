#pragma once
// A counting semaphore over POSIX sem_t; time-outs run on the monotonic clock.
#include <semaphore.h>

class Semaphore {
public:
    explicit Semaphore(unsigned initial = 0);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Takes a unit, waiting as long as it takes.
    void Down();
    // Takes a unit within ms milliseconds (0: no wait): 0 when taken, nonzero otherwise.
    int TryDown(int ms);
    // Returns a unit.
    void Up();

private:
    sem_t sem_;
};

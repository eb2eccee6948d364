#pragma once
// A POSIX thread with a chosen stack size.
#include <pthread.h>

#include <cstddef>

class Thread {
public:
    using Function = void* (*)(void* argument);

    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts function(argument) on a new thread; false when the thread could not
    // be created or one is already running.
    bool Run(Function function, void* argument, size_t stackBytes);
    // Waits for the thread to end. No effect when none runs.
    void Join();
    // Lets the thread end on its own.
    void Detach();
    bool IsRunning() const { return started_; }

private:
    pthread_t thread_{};
    bool started_ = false;
};

// The per-thread autorelease pool.
#include <sys/syscall.h>
#include <unistd.h>

#include "eng/Ref.h"

namespace eng {
namespace {

// Objects the main thread still held when the process exited, kept reachable on purpose.
std::vector<Ref*>* g_abandonedAtExit = nullptr;

struct ThreadPool {
    AutoreleasePool pool;
    ~ThreadPool() {
        const bool mainThread = syscall(SYS_gettid) == getpid();
        if (!mainThread) {
            // A worker's leftovers die with it.
            while (pool.size() > 0) pool.drain();
            return;
        }
        // At process exit their destructors could reach services already gone.
        if (pool.size() == 0) return;
        g_abandonedAtExit = new std::vector<Ref*>;
        pool.abandonTo(g_abandonedAtExit);
    }
};

}  // namespace

AutoreleasePool& AutoreleasePool::current() {
    thread_local ThreadPool threadPool;
    return threadPool.pool;
}

void AutoreleasePool::add(Ref* object) {
    if (object) objects_.push_back(object);
}

void AutoreleasePool::drain() {
    // Objects autoreleased by the destructors below belong to the next drain.
    std::vector<Ref*> draining;
    draining.swap(objects_);
    for (Ref* object : draining) object->release();
    if (objects_.empty()) {
        // Keep the capacity so a steady frame allocates nothing.
        draining.clear();
        objects_.swap(draining);
    }
}

void AutoreleasePool::abandonTo(std::vector<Ref*>* keeper) {
    keeper->swap(objects_);
}

}  // namespace eng

/*
 * Starts, joins and detaches one pthread per object. started_ is true from a successful Run until
 * Join or Detach, and the destructor joins, so destroying an undetached Thread blocks until its
 * function returns.
 */
#include "net/Thread.h"

#include <climits>

Thread::~Thread() { Join(); }

bool Thread::Run(Function function, void* argument, size_t stackBytes) {
    if (started_) return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's redzones make every frame several times larger.
    stackBytes *= 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    stackBytes *= 4;
#endif
#endif
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so smaller requests are
    // raised to it.
    if (stackBytes < static_cast<size_t>(PTHREAD_STACK_MIN)) stackBytes = static_cast<size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, stackBytes);
    bool ok = pthread_create(&thread_, &attr, function, argument) == 0;
    pthread_attr_destroy(&attr);
    started_ = ok;
    return ok;
}

void Thread::Join() {
    if (!started_) return;
    pthread_join(thread_, nullptr);
    started_ = false;
}

void Thread::Detach() {
    if (!started_) return;
    pthread_detach(thread_);
    started_ = false;
}

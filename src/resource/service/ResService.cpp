/*
 * Creates and tears down the service and keeps the one process-wide pointer to it. The constructor
 * publishes the new object in an atomic slot that sharedResService() and Existing() read. The
 * destructor calls Stop(), drains what is still pending, drops the packs under their lock and
 * clears the slot last.
 */
#include "resource/service/ResService.h"

#include <atomic>

#include "diag/Log.h"
#include "eng/Clock.h"
#include "resource/service/ResServiceImpl.h"

namespace {
std::atomic<ResService*> g_sharedResService{nullptr};
}  // namespace

ResService::ResService(int mode) : impl_(new Impl) {
    impl_->owner = this;
    ResService* expected = nullptr;
    if (!g_sharedResService.compare_exchange_strong(expected, this))
        CCLog(1, "assertion failed:(%s) %s", "g_sharedResService == 0",
              "ResService:Attempted to allocate a second instance of a singleton.");
}

ResService::~ResService() {
    Stop();
    // Listeners freed by Stop() may have asked again; nobody will serve those now.
    while (!impl_->requests.empty() || !impl_->refused.empty())
        impl_->FreeEverythingPending();
    {
        MutexLock lock(impl_->pack_lock);
        impl_->packs.clear();
    }
    delete impl_;
    ResService* self = this;
    // Clears the slot only while it still holds this object, so destroying a second instance
    // leaves the registered one reachable.
    g_sharedResService.compare_exchange_strong(self, nullptr);
}

ResService* ResService::sharedResService() {
    ResService* service = g_sharedResService.load();
    if (!service) service = new ResService(1);
    return service;
}

ResService* ResService::Existing() {
    return g_sharedResService.load();
}

uint64_t ResService::Impl::EngineMs() {
    return eng::Clock::get().nowMicros() / 1000;
}

bool ResService::IsInCallback() const {
    return impl_->in_callback;
}

size_t ResService::PendingRequestCount() const {
    return impl_->requests.size();
}

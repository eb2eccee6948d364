#include "resource/obj/ResObj.h"

#include <cstdlib>

#include "diag/Log.h"
#include "eng/Clock.h"
#include "resource/obj/ResLoadCallback.h"
#include "resource/obj/ResObjManager.h"
#include "resource/service/ResService.h"

namespace {

IResLoader* g_loader = nullptr;

uint64_t EngineMs() {
    return eng::Clock::get().nowMicros() / 1000;
}

}  // namespace

ResObj::ResObj(const std::string& name, ResObjManager* manager)
    : name_(name),
      manager_(manager),
      delay_release_time_(manager ? manager->GetDelayReleaseTime() : ResObjManager::kDefaultDelayReleaseTime) {}

ResObj::~ResObj() {
    // Listeners still waiting are owned here; nobody will answer them now.
    std::map<uint64_t, Listner*> waiting;
    waiting.swap(listeners_);
    for (auto& [id, listener] : waiting) listener->Free();
}

void ResObj::SetLoader(IResLoader* loader) {
    g_loader = loader;
}

IResLoader* ResObj::Loader() {
    return g_loader ? g_loader : ResService::sharedResService();
}

void ResObj::release() {
    release(false);
}

void ResObj::release(bool force) {
    if (force) {
        eng::Ref::release();
        return;
    }
    if (owner_count_ == 1 && retainCount() <= 1) {
        // A user gave back a reference it never had; the manager's own must stay.
        CCLog(1, "assertion failed:(%s) %s", "0", ("ResObj::release error " + name_).c_str());
        OnRefCountZero(false);
        return;
    }
    if (retainCount() <= 1) {
        eng::Ref::release();  // the last reference of an object nobody owns
        return;
    }
    eng::Ref::release();
    if (retainCount() <= static_cast<unsigned>(owner_count_)) OnRefCountZero(false);
}

void ResObj::OnRefCountZero(bool immediate) {
    if (!manager_) return;
    if (release_policy_ == RES_RELEASE_FAST || immediate) {
        manager_->AddToFastReleaseQueue(this);
    } else if (release_policy_ == RES_RELEASE_TIMED) {
        // The spread keeps objects let go together from unloading in one frame.
        release_due_ = EngineMs() + static_cast<uint64_t>(delay_release_time_ > 0 ? delay_release_time_ : 0) +
                       static_cast<uint64_t>(rand() % 1000);
        manager_->AddToTimedReleaseQueue(this, release_due_);
    }
}

void ResObj::PrepareResAsync() {
    if (state_ != RES_STATE_IDLE) return;
    if (residency_ != RES_RESIDENCY_NORMAL && residency_ != RES_RESIDENCY_ANIMATION_WISE) return;
    state_ = RES_STATE_LOADING;
    ResLoadCallback* callback = new ResLoadCallback(this);
    request_id_ = Loader()->RequestAsyncLoad(name_.c_str(), callback, priority_, RES_REQUEST_LOCAL,
                                             RES_HTTP_RETRY_NONE, std::string());
    callback->SetRequestId(request_id_);
}

void ResObj::_OnAsyncPrepareFinish(uint64_t id, ResLoadInfo& info) {
    if (state_ != RES_STATE_LOADING || id != request_id_) {
        CCLog(1, "ResObj::_OnAsyncPrepareFinish 在错误的状态调用!");
        return;
    }
    if (info.result != RES_LOAD_SUCCESS) {
        state_ = RES_STATE_FAILED;
        CallLoadedListners();
        return;
    }
    SetPrepared(info.data, info.len);
    CCLog(4, "_OnAsyncPrepareFinish  new  m_org_res_stream  %s  %d   ", name_.c_str(),
          static_cast<int>(raw_stream_.size()));
    Present();
}

void ResObj::_OnAsyncPrepareDropped(uint64_t id) {
    // The loader stopped with the request pending: its callers would wait forever.
    if (state_ != RES_STATE_LOADING || id != request_id_) return;
    state_ = RES_STATE_FAILED;
    CallLoadedListners();
}

void ResObj::Present() {
    if (state_ != RES_STATE_PREPARED) return;
    if (present_async_) {
        state_ = RES_STATE_PRESENTING;
        PresentImplAsync();
        return;
    }
    PresentImpl();
    state_ = RES_STATE_PRESENTED;
    CallLoadedListners();
}

void ResObj::FinishAsyncPresent(bool ok) {
    if (state_ != RES_STATE_PRESENTING) return;
    state_ = ok ? RES_STATE_PRESENTED : RES_STATE_FAILED;
    CallLoadedListners();
}

void ResObj::Depresent(bool force) {
    if (state_ != RES_STATE_PRESENTED) return;
    DepresentImpl();
    state_ = RES_STATE_PREPARED;
}

void ResObj::SyncLoad() {
    if (state_ == RES_STATE_LOADING) {
        Loader()->AbortAsyncLoad(request_id_);
        state_ = RES_STATE_IDLE;
    }
    PrepareResSync();
    if (state_ == RES_STATE_PREPARED) {
        present_async_ = false;
        Present();
    }
    // A kind that cannot read at once must not strand the callers it interrupted.
    if (state_ == RES_STATE_IDLE && !listeners_.empty()) PrepareResAsync();
}

void ResObj::Unload() {
    CCLog(4, "ResObj::Unload %s\n ", name_.c_str());
    std::map<uint64_t, Listner*> waiting;
    waiting.swap(listeners_);
    for (auto& [id, listener] : waiting) listener->Free();
    switch (state_) {
        case RES_STATE_LOADING:
            Loader()->AbortAsyncLoad(request_id_);
            break;
        case RES_STATE_PRESENTING:
            AbortPresentImpl();
            break;
        case RES_STATE_PRESENTED:
            Depresent(true);
            break;
        default:
            break;
    }
    FreeRawStream();
    state_ = RES_STATE_IDLE;
}

bool ResObj::Reload() {
    if (release_policy_ == RES_RELEASE_NEVER) return false;
    // The callers waiting for the old load wait for the new one instead.
    std::map<uint64_t, Listner*> waiting;
    waiting.swap(listeners_);
    Unload();
    listeners_.insert(waiting.begin(), waiting.end());
    PrepareResAsync();
    // An embedded object is never loaded: its callers learn that now.
    if (state_ != RES_STATE_LOADING && !listeners_.empty()) CallLoadedListners();
    return true;
}

void ResObj::SetAsEmbeded(const void* bytes, size_t len) {
    Unload();
    residency_ = RES_RESIDENCY_EMBEDDED;
    SetPrepared(bytes, len);
}

void ResObj::SetAsEmbededByFlag() {
    Unload();
    residency_ = RES_RESIDENCY_EMBEDDED;
    state_ = RES_STATE_PREPARED;
}

void ResObj::SetPrepared(const void* bytes, size_t len) {
    raw_stream_.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + (bytes ? len : 0));
    state_ = RES_STATE_PREPARED;
}

void ResObj::FreeRawStream() {
    if (raw_stream_.empty()) return;
    CCLog(4, "delete m_org_res_stream  %s  %d   ", name_.c_str(), static_cast<int>(raw_stream_.size()));
    std::vector<uint8_t>().swap(raw_stream_);
}

void ResObj::AddLoadedListner(uint64_t id, Listner* listener) {
    if (!listener) return;
    auto [it, added] = listeners_.emplace(id, listener);
    if (!added) {
        // One id names one caller; a second listener under it could never be told.
        listener->Free();
    }
}

void ResObj::RemoveLoadedListner(uint64_t id) {
    std::map<uint64_t, Listner*>* owner = &listeners_;
    auto it = listeners_.find(id);
    // One told earlier in this notification may cancel another (whose caller
    // may be gone once the cancel returns).
    for (NotifyFrame* frame = notifying_; it == owner->end() && frame; frame = frame->outer) {
        owner = frame->untold;
        it = owner->find(id);
    }
    if (it == owner->end()) return;
    Listner* listener = it->second;
    owner->erase(it);
    listener->Free();
}

void ResObj::CallLoadedListners() {
    if (listeners_.empty()) return;
    std::map<uint64_t, Listner*> untold;
    untold.swap(listeners_);
    NotifyFrame frame{&untold, notifying_};
    notifying_ = &frame;
    // A listener may let go of the object or remove it from its manager.
    retain();
    while (!untold.empty()) {
        Listner* listener = untold.begin()->second;
        untold.erase(untold.begin());
        listener->OnPreparedCompleted(this);
        listener->Free();
    }
    notifying_ = frame.outer;
    release(false);
}

void ResObj::DetachFromManager() {
    manager_ = nullptr;
    owner_count_ = 0;
}

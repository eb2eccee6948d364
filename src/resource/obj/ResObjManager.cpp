/*
 * Keeps shared resource objects reachable by name and by handle, and decides when listeners are
 * told and unused objects go. AsyncLoad gets the object through Create, then parks the listener on
 * it or, if it has finished, defers the call. update() makes those calls and then empties the
 * release queues, which hold handles, so an object removed meanwhile is just not found. Listeners
 * may re-enter the manager, so entries leave the shared lists before a listener is called.
 */
#include "resource/obj/ResObjManager.h"

#include <vector>

#include "diag/Log.h"
#include "eng/Clock.h"
#include "resource/PathTool.h"

ResObjManager::ResObjManager() = default;

ResObjManager::~ResObjManager() {
    DestroyAll();
}

ResObj* ResObjManager::Adopt(ResObj* obj) {
    obj->SetHandle(GetNextResourceHandle());
    // This reference stays as the manager's while the creation reference goes to the autorelease
    // pool: the count runs 1, 2, and back to 1 when the pool drains.
    obj->retain();
    obj->autorelease();
    AddResource(obj);
    return obj;
}

void ResObjManager::AddResource(ResObj* obj) {
    by_name_[obj->GetName()] = obj;
    by_handle_[obj->GetHandle()] = obj;
}

ResObj* ResObjManager::GetByHandle(uint32_t handle) {
    auto it = by_handle_.find(handle);
    return it == by_handle_.end() ? nullptr : it->second;
}

ResObj* ResObjManager::GetByName(const std::string& name) {
    auto it = by_name_.find(PathTool::NormalizePath(name));
    return it == by_name_.end() ? nullptr : it->second;
}

uint32_t ResObjManager::GetResourceHandleByName(const std::string& name) {
    ResObj* obj = GetByName(name);
    return obj ? obj->GetHandle() : 0;
}

uint64_t ResObjManager::AsyncLoad(const std::string& name, ResObj::Listner* listener, ResObj** out,
                                  bool texture_flag, uint16_t priority, uint32_t extra_value, bool extra_flag) {
    const uint64_t id = GetNextRequestId();
    const std::string normalized = PathTool::NormalizePath(name);
    ResObj* obj = normalized.empty() ? nullptr : Create(normalized);
    if (out) *out = obj;
    if (!obj) {
        CCLog(1, "ResObjManager::AsyncLoad invalid name %s", name.c_str());
        if (listener) listener->Free();
        return 0;
    }
    obj->SetTextureFlag(texture_flag);
    obj->SetPriority(priority);
    obj->SetLoadExtra(extra_value, extra_flag);
    // A failed object counts as finished too: its listener is told in the next update and no new
    // load starts.
    if (obj->IsInAir()) {
        if (listener) AddDelayCall(listener, obj, id, std::string());
        return id;
    }
    // Registered before the load or present starts, because Present() on a synchronous kind tells
    // the listeners before it returns. For an object already loading or presenting this is enough:
    // the listener joins the work under way.
    obj->AddLoadedListner(id, listener);
    if (obj->GetLoadState() == RES_STATE_IDLE) {
        obj->PrepareResAsync();
    } else if (obj->GetLoadState() == RES_STATE_PREPARED) {
        obj->Present();
    }
    return id;
}

ResObj* ResObjManager::SyncLoad(const std::string& name) {
    const std::string normalized = PathTool::NormalizePath(name);
    ResObj* obj = normalized.empty() ? nullptr : Create(normalized);
    if (!obj) return nullptr;
    if (obj->GetLoadState() == RES_STATE_PREPARED) {
        obj->Present();
    } else if (!obj->IsInAir()) {
        obj->SyncLoad();
    }
    return obj;
}

bool ResObjManager::Reload(const std::string& name) {
    ResObj* obj = GetByName(name);
    return obj && obj->Reload();
}

void ResObjManager::AddDelayCall(ResObj::Listner* listener, ResObj* obj, uint64_t id, const std::string& part) {
    // Held so that a removal before the next update cannot leave the entry dangling.
    obj->retain();
    deferred_.push_back(DelayCallListner{listener, obj, id, part});
}

void ResObjManager::CancelAsyncLoad(const std::string& name, uint64_t id) {
    ResObj* obj = GetByName(name);
    std::vector<std::list<DelayCallListner>*> lists{&deferred_};
    lists.insert(lists.end(), running_.begin(), running_.end());
    for (std::list<DelayCallListner>* list : lists) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->request_id != id || it->obj != obj) continue;
            // Copied because the erase destroys the node, and Free() may re-enter and change the
            // lists; the return below avoids using the iterators after that.
            DelayCallListner entry = *it;
            list->erase(it);
            entry.listener->Free();
            entry.obj->SubRelease(entry.part_name);
            entry.obj->release(false);
            return;
        }
    }
    if (obj) obj->RemoveLoadedListner(id);
}

void ResObjManager::Remove(uint32_t handle) {
    ResObj* obj = GetByHandle(handle);
    if (!obj) return;
    // Nothing may answer into the object once the manager let go of it.
    if (obj->GetLoadState() == RES_STATE_LOADING || obj->GetLoadState() == RES_STATE_PRESENTING) obj->Unload();
    // Users may still hold the object. Once detached it no longer queues itself here, and it lives
    // until the last of them lets go.
    obj->DetachFromManager();
    by_handle_.erase(handle);
    auto named = by_name_.find(obj->GetName());
    if (named != by_name_.end() && named->second == obj) by_name_.erase(named);
    obj->release(true);
}

void ResObjManager::Remove(const std::string& name) {
    ResObj* obj = GetByName(name);
    if (obj) Remove(obj->GetHandle());
}

void ResObjManager::AddToFastReleaseQueue(ResObj* obj) {
    queue_.AddFast(obj->GetHandle());
}

void ResObjManager::AddToTimedReleaseQueue(ResObj* obj, uint64_t due_ms) {
    queue_.AddTimed(due_ms, obj->GetHandle());
}

void ResObjManager::ReleaseObject(ResObj* obj) {
    if (obj->GetResState() == RES_RESIDENCY_EMBEDDED) {
        // Embedded bytes cannot be loaded again, so they stay.
        if (obj->IsOk()) obj->Depresent(false);
    } else {
        obj->Unload();
    }
    Remove(obj->GetHandle());
}

void ResObjManager::update(float dt) {
    // References given back by these calls can queue an object in time for the fast pass of this
    // same update.
    RunDeferredCalls();
    RunFastReleases();
    RunTimedReleases();
    UpdateImple();
}

void ResObjManager::RunDeferredCalls() {
    if (deferred_.empty()) return;
    // Calls added by these calls wait for the next update.
    std::list<DelayCallListner> due;
    due.swap(deferred_);
    running_.push_back(&due);
    while (!due.empty()) {
        const DelayCallListner entry = due.front();
        // Taken out before the call, so a cancel or DestroyAll() made inside it cannot free the
        // same listener twice.
        due.pop_front();
        entry.listener->OnPreparedCompleted(entry.obj);
        entry.listener->Free();
        entry.obj->SubRelease(entry.part_name);
        entry.obj->release(false);
    }
    running_.pop_back();
}

void ResObjManager::RunFastReleases() {
    if (queue_.FastCount() == 0) return;
    for (uint32_t handle : queue_.TakeFast()) {
        ResObj* obj = GetByHandle(handle);
        if (obj && obj->IsFreeable()) ReleaseObject(obj);
    }
}

void ResObjManager::RunTimedReleases() {
    const uint64_t now = eng::Clock::get().nowMicros() / 1000;
    size_t released = 0;
    uint64_t due = 0;
    uint32_t handle = 0;
    while (!(delay_mem_ != 0 && released >= ResReleaseQueue::kThrottledReleasesPerFrame) &&
           queue_.PopDue(now, due, handle)) {
        // For example, a timed object with the 5000 ms delay let go at 10000 with a spread of 200
        // is due at 15200; taken up and let go again at 12000 with a spread of 300, it is due at
        // 17300. The 15200 entry is skipped and the 17300 one releases it.
        ResObj* obj = GetByHandle(handle);
        // An entry older than the object's latest schedule belongs to a user
        // who came back in the meantime.
        if (!obj || !obj->IsFreeable() || due < obj->GetReleaseDue()) continue;
        ReleaseObject(obj);
        ++released;
    }
}

void ResObjManager::DestroyAll() {
    std::list<DelayCallListner> deferred;
    deferred.swap(deferred_);
    // Emptying the running lists also ends the loop in RunDeferredCalls() when this is called from
    // inside one of its listeners.
    for (std::list<DelayCallListner>* running : running_)
        deferred.splice(deferred.end(), *running);
    for (DelayCallListner& entry : deferred) {
        entry.listener->Free();
        entry.obj->SubRelease(entry.part_name);
        entry.obj->release(false);
    }
    std::vector<ResObj*> objects;
    objects.reserve(by_handle_.size());
    for (auto& [handle, obj] : by_handle_) objects.push_back(obj);
    // The maps are emptied before any object is unloaded, so a listener freed by Unload() finds no
    // half-destroyed object here and cannot disturb the loop over the copy.
    by_handle_.clear();
    by_name_.clear();
    for (ResObj* obj : objects) {
        obj->Unload();
        obj->DetachFromManager();
        obj->release(true);
    }
    // Cleared last, since the releases above can still queue handles.
    queue_.Clear();
}

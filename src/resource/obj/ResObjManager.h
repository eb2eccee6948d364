#pragma once
// The cache of one kind of resource object: one object per normalized name,
// shared by any number of users, loaded in the background, and released some
// time after its last user let go. Kinds derive from it and construct their
// objects in Create. update() must run once per frame on the main thread (the
// kind's owner schedules it).
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/Ref.h"
#include "resource/obj/ResObj.h"
#include "resource/obj/ResReleaseQueue.h"

class ResObjManager : public eng::Ref {
public:
    static constexpr int32_t kDefaultDelayReleaseTime = 5000;

    // A listener told in the next update instead of inside AsyncLoad.
    struct DelayCallListner {
        ResObj::Listner* listener;
        ResObj* obj;  // held until the call is made
        uint64_t request_id;
        std::string part_name;
    };

    ResObjManager();
    // Destroys every object (DestroyAll).
    ~ResObjManager() override;

    // The object of name, constructed (Adopt) when there is none yet.
    virtual ResObj* Create(const std::string& name) = 0;
    // Hooks for kinds; both do nothing here.
    virtual void Load(ResObj* obj, int flags) {}
    virtual void Unload(ResObj* obj) {}
    // Per-frame hook for kinds, at the end of update; base: nothing.
    virtual void UpdateImple() {}
    // Frees the deferred listeners, unloads and drops every object.
    virtual void DestroyAll();
    virtual ResObj* GetByHandle(uint32_t handle);
    // 0 when no object has the name (given in any spelling of the path).
    virtual uint32_t GetResourceHandleByName(const std::string& name);
    virtual ResObj* GetByName(const std::string& name);

    // Loads name for listener (owned from now on; may be null) and returns the
    // request id, 0 when the name is not a valid path (the listener is then
    // freed at once). The object comes back through out. A finished object
    // tells the listener in the next update, never inside this call.
    uint64_t AsyncLoad(const std::string& name, ResObj::Listner* listener, ResObj** out, bool texture_flag,
                       uint16_t priority = ResObj::kDefaultPriority, uint32_t extra_value = 0,
                       bool extra_flag = false);
    // The same without a texture flag (false) at the default priority.
    uint64_t AsyncLoad(const std::string& name, ResObj::Listner* listener, ResObj** out) {
        return AsyncLoad(name, listener, out, false);
    }
    // The object, loaded and presented before return where the kind can read synchronously.
    ResObj* SyncLoad(const std::string& name);
    // Unloads and loads the object again; false when there is none or its policy refuses.
    bool Reload(const std::string& name);
    // Drops the listener of request id: a deferred call is freed (and its part
    // hold released), else the listener waiting on the object; the load goes on.
    void CancelAsyncLoad(const std::string& name, uint64_t id);
    // Lets go of the object now: a load or present in flight is aborted first,
    // then it is detached and the manager's reference dropped.
    void Remove(uint32_t handle);
    void Remove(const std::string& name);

    // Registers a constructed object under its name and handle.
    void AddResource(ResObj* obj);
    void AddToFastReleaseQueue(ResObj* obj);
    void AddToTimedReleaseQueue(ResObj* obj, uint64_t due_ms);
    uint32_t GetNextResourceHandle() { return ++handle_counter_; }
    uint32_t GetNextRequestId() { return ++request_id_counter_; }
    // A non-zero value caps timed releases at six per update (small devices).
    void SetDelayMem(int32_t value) { delay_mem_ = value; }
    int32_t GetDelayMem() const { return delay_mem_; }
    int32_t GetDelayReleaseTime() const { return delay_release_time_; }
    // Applies to objects constructed from now on.
    void SetDelayReleaseTime(int32_t ms) { delay_release_time_ = ms; }

    // Deferred calls, then fast and timed releases, then UpdateImple().
    void update(float dt) override;

    size_t ObjectCount() const { return by_handle_.size(); }
    size_t DeferredCallCount() const { return deferred_.size(); }
    const ResReleaseQueue& ReleaseQueue() const { return queue_; }

protected:
    // The bookkeeping of a kind's Create for a freshly constructed object: the
    // next handle, one reference for the manager, the creation reference
    // autoreleased, and registration. Returns obj.
    ResObj* Adopt(ResObj* obj);
    // Appends a deferred call; obj is held until it is made or cancelled.
    void AddDelayCall(ResObj::Listner* listener, ResObj* obj, uint64_t id, const std::string& part);

private:
    void RunDeferredCalls();
    void RunFastReleases();
    void RunTimedReleases();
    // Unloads (an embedded object only de-presents) and removes obj.
    void ReleaseObject(ResObj* obj);

    uint32_t handle_counter_ = 0;
    std::unordered_map<std::string, ResObj*> by_name_;
    std::map<uint32_t, ResObj*> by_handle_;
    ResReleaseQueue queue_;
    std::list<DelayCallListner> deferred_;
    // Deferred calls taken by update() and not yet made (innermost last): a
    // cancel or DestroyAll from inside a call still reaches them.
    std::vector<std::list<DelayCallListner>*> running_;
    int32_t delay_release_time_ = kDefaultDelayReleaseTime;
    uint32_t request_id_counter_ = 0;
    int32_t delay_mem_ = 0;
};

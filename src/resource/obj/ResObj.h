#pragma once
// The shareable in-memory form of one resource file. Its manager keeps one per
// normalized name; the object loads its bytes through the resource loader,
// presents them (turns them into engine objects), tells the callers waiting for
// it, and is released by the manager some time after its last user let go.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "resource/ResLoadInfo.h"

class IResLoader;
class ResObjManager;

// Load states of a resource object.
enum ResLoadState : int32_t {
    RES_STATE_IDLE = 0,
    RES_STATE_LOADING = 1,
    RES_STATE_PREPARED = 2,    // bytes in the raw stream
    RES_STATE_PRESENTING = 3,  // an asynchronous present runs
    RES_STATE_PRESENTED = 4,
    RES_STATE_FAILED = 5,
};

// Where the bytes of an object come from.
enum ResResidency : int32_t {
    RES_RESIDENCY_NORMAL = 0,
    RES_RESIDENCY_EMBEDDED = 1,        // supplied by code, never loaded
    RES_RESIDENCY_ANIMATION_WISE = 3,  // a packed sprite loaded animation by animation
};

// What happens once the last user let go.
enum ResReleasePolicy : int32_t {
    RES_RELEASE_FAST = 0,   // released in the next update
    RES_RELEASE_TIMED = 1,  // released after the delay release time
    RES_RELEASE_NEVER = 2,  // stays cached, and is never reloaded
};

class ResObj : public eng::Ref {
public:
    // A caller waiting for a load. OnPreparedCompleted comes on the main thread
    // once the object is presented or failed (check IsOk()), Free() right after;
    // a listener that is dropped unanswered gets only Free(). It deletes itself there.
    class Listner {
    public:
        virtual void OnPreparedCompleted(ResObj* obj) = 0;
        virtual void Free() = 0;

    protected:
        ~Listner() = default;
    };

    static constexpr uint16_t kDefaultPriority = 65503;

    // name is kept as given (managers pass it normalized); manager may be null.
    ResObj(const std::string& name, ResObjManager* manager);
    ~ResObj() override;

    // The loader every object and batch loader requests bytes from; null restores
    // the resource service. Not owned; for tests.
    static void SetLoader(IResLoader* loader);
    static IResLoader* Loader();

    // The ordinary release of users and of the autorelease pool: release(false).
    void release() override;
    // force: drop one reference unconditionally (the last one destroys the
    // object). Otherwise a user lets go: the release is scheduled with the
    // manager once only the manager's references remain; an over-release is
    // logged and treated as the last user leaving, without decrementing.
    virtual void release(bool force);

    // Starts the background load; only when idle and normally resident.
    void PrepareResAsync();
    // Reads the bytes at once where the kind can (then prepared); base: nothing.
    virtual void PrepareResSync() {}
    // The loader's answer to request id.
    void _OnAsyncPrepareFinish(uint64_t id, ResLoadInfo& info);
    // The loader dropped request id without answering (it stopped).
    void _OnAsyncPrepareDropped(uint64_t id);

    // Prepared → presented (listeners told), or presenting for an asynchronous kind.
    void Present();
    // Presented → prepared; the raw stream stays.
    void Depresent(bool force);
    // Loads and presents now where possible, aborting a background load.
    void SyncLoad();
    // Back to idle: waiting listeners are freed untold, the load or present is
    // aborted, engine objects and bytes are dropped.
    void Unload();
    // Unload and load again; the waiting listeners wait for the new load.
    // False (and nothing done) for the never-reloaded policy.
    bool Reload();
    // Bytes supplied by code: unloads, then prepared with a copy of them.
    void SetAsEmbeded(const void* bytes, size_t len);
    // Embedded without bytes (the kind builds its objects itself).
    void SetAsEmbededByFlag();

    // Registers a waiting listener under request id (owned from now on).
    void AddLoadedListner(uint64_t id, Listner* listener);
    // Frees the listener of id, if any (also one a notification under way has
    // not reached yet, which is then not told); the load goes on.
    void RemoveLoadedListner(uint64_t id);
    bool HasLoadedListner(uint64_t id) const { return listeners_.count(id) != 0; }
    size_t LoadedListnerCount() const { return listeners_.size(); }
    // Tells the waiting listeners, in id order; listeners added meanwhile wait
    // for the next notification.
    void CallLoadedListners();
    void NotifyLoadFinish() { CallLoadedListners(); }

    bool IsOk() const { return state_ == RES_STATE_PRESENTED; }
    // The load has finished, either way.
    bool IsInAir() const { return state_ == RES_STATE_PRESENTED || state_ == RES_STATE_FAILED; }
    // Only the manager's own references remain.
    bool IsFreeable() const { return retainCount() <= static_cast<unsigned>(owner_count_); }

    void SetResState(int32_t residency) { residency_ = residency; }
    int32_t GetResState() const { return residency_; }
    int32_t GetLoadState() const { return state_; }
    void SetReleasePolicy(int32_t policy) { release_policy_ = policy; }
    int32_t GetReleasePolicy() const { return release_policy_; }
    int32_t GetDelayReleaseTime() const { return delay_release_time_; }
    void SetDelayReleaseTime(int32_t ms) { delay_release_time_ = ms; }

    const std::string& GetName() const { return name_; }
    uint32_t GetHandle() const { return handle_; }
    void SetHandle(uint32_t handle) { handle_ = handle; }
    uint64_t GetRequestId() const { return request_id_; }
    uint16_t GetPriority() const { return priority_; }
    void SetPriority(uint16_t priority) { priority_ = priority; }
    bool GetTextureFlag() const { return texture_flag_; }
    void SetTextureFlag(bool flag) { texture_flag_ = flag; }
    // The two trailing values of AsyncLoad, kept for the kinds.
    void SetLoadExtra(uint32_t value, bool flag) { extra_value_ = value; extra_flag_ = flag; }
    uint32_t GetExtraValue() const { return extra_value_; }
    bool GetExtraFlag() const { return extra_flag_; }
    int32_t GetOwnerCount() const { return owner_count_; }
    uint64_t GetReleaseDue() const { return release_due_; }
    void SetReleaseDue(uint64_t due) { release_due_ = due; }
    const std::vector<uint8_t>& GetRawStream() const { return raw_stream_; }
    ResObjManager* GetManager() const { return manager_; }

    // The manager lets go of the object; it owns no reference of it from now on.
    void DetachFromManager();

    // A hold on a named part (packed sprites: an animation); base: nothing.
    virtual void SubReatin(const std::string& part) {}
    virtual void SubRelease(const std::string& part) {}

protected:
    // Turns the raw stream into engine objects synchronously; base: nothing.
    virtual void PresentImpl() {}
    // Drops those engine objects; base: nothing.
    virtual void DepresentImpl() {}
    // Starts an asynchronous present; the kind ends it with FinishAsyncPresent,
    // possibly at once. Base: nothing.
    virtual void PresentImplAsync() {}
    // Cancels an asynchronous present; base: nothing.
    virtual void AbortPresentImpl() {}

    // Ends an asynchronous present (presented or failed) and tells the listeners.
    void FinishAsyncPresent(bool ok);
    // Replaces the raw stream with a copy of the bytes and enters prepared.
    void SetPrepared(const void* bytes, size_t len);
    // Hands the release to the manager: fast, timed or not at all.
    void OnRefCountZero(bool immediate);

    void SetPresentAsync(bool async) { present_async_ = async; }
    // Drops the raw stream (a kind that failed on its bytes keeps nothing of them).
    void DropRawStream() { FreeRawStream(); }
    void SetOwnerCount(int32_t count) { owner_count_ = count; }
    void SetLoadState(int32_t state) { state_ = state; }

private:
    void FreeRawStream();

    // A notification under way: the listeners swapped out and not yet told.
    // Removing one of them must still free it untold.
    struct NotifyFrame {
        std::map<uint64_t, Listner*>* untold;
        NotifyFrame* outer;
    };

    std::string name_;
    uint32_t handle_ = 0;
    int32_t state_ = RES_STATE_IDLE;
    std::vector<uint8_t> raw_stream_;
    int32_t residency_ = RES_RESIDENCY_NORMAL;
    int32_t release_policy_ = RES_RELEASE_TIMED;
    uint64_t request_id_ = 0;
    uint16_t priority_ = kDefaultPriority;
    std::map<uint64_t, Listner*> listeners_;
    uint64_t release_due_ = 0;
    ResObjManager* manager_;
    bool present_async_ = false;
    int32_t delay_release_time_;
    bool texture_flag_ = false;
    uint32_t extra_value_ = 0;
    bool extra_flag_ = false;
    int32_t owner_count_ = 0;
    NotifyFrame* notifying_ = nullptr;
};

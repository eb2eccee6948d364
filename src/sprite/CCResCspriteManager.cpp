/*
 * Routes requests for sprite files either to the base manager's whole-file loading or to the
 * sprite's own loading by animation, and creates the sprite objects on demand. Requests that can
 * be answered at once are still told through a delayed call, never inside the request. Each update
 * runs the calls queued for it, then lets sprites drop animations whose release time has passed.
 * The single instance is reached through g_shared, which the constructor sets and the destructor
 * clears.
 */
#include "sprite/CCResCspriteManager.h"

#include "diag/Log.h"
#include "eng/Clock.h"
#include "resource/PathTool.h"
#include "resource/obj/BatchLoader.h"
#include "sprite/CCResCspriteLoader.h"
#include "sprite/CCResCsprite.h"

namespace {

CCResCspriteManager* g_shared = nullptr;

}  // namespace

CCResCspriteManager* CCResCspriteManager::sharedCCResCspriteManger() {
    // The result of new is not lost: the constructor stores itself in g_shared.
    if (!g_shared) new CCResCspriteManager();
    return g_shared;
}

CCResCspriteManager* CCResCspriteManager::Existing() {
    return g_shared;
}

CCResCspriteManager::CCResCspriteManager() {
    if (g_shared) {
        CCLog(1, "assertion failed:(%s) %s", "g_sharedResCspriteManger == NULL",
              "CCResCspriteManager:Attempted to allocate a second instance of a singleton.");
        // Leaves before g_shared and the batch hooks are touched, so the first instance stays in
        // charge.
        return;
    }
    g_shared = this;
    InstallCspriteBatchLoaders();
    BatchLoader::SetEmptyBatchCall([](std::function<void()> call) {
        // The hook stays installed after the manager is gone, so it checks g_shared on each call
        // and then drops the call.
        if (g_shared) g_shared->RunInNextUpdate(std::move(call));
    });
}

CCResCspriteManager::~CCResCspriteManager() {
    // Runs while g_shared is still set, so code reached from the destruction still finds this
    // manager through Existing().
    DestroyAll();
    if (g_shared == this) g_shared = nullptr;
}

ResObj* CCResCspriteManager::Create(const std::string& name) {
    if (ResObj* existing = GetByName(name)) return existing;
    CCLog(5, "CCResCspriteManager::Create %s", name.c_str());
    return Adopt(new CCResCsprite(name, this));
}

void CCResCspriteManager::ApplyTextureFlag(CCResCsprite* sprite, bool texture_flag) {
    // Once any request asked for repeating textures, the file keeps them.
    if (texture_flag) sprite->UseRepeat();
    // The flag is only ever added: a later request without it leaves it set.
    sprite->SetTextureFlag(sprite->GetTextureFlag() || texture_flag);
}

uint64_t CCResCspriteManager::AsyncLoad(const std::string& name, ResObj::Listner* listener, ResObj** out,
                                        bool texture_flag, uint16_t priority, uint32_t extra_value,
                                        bool extra_flag) {
    const std::string normalized = PathTool::NormalizePath(name);
    auto* sprite = normalized.empty() ? nullptr : static_cast<CCResCsprite*>(GetByName(normalized));
    // A live file held by animation is switched to whole use here, bypassing the base load. A
    // failed one takes the base path below.
    if (sprite && sprite->IsAnimationWise() && sprite->GetLoadState() != RES_STATE_FAILED) {
        const uint64_t id = GetNextRequestId();
        if (out) *out = sprite;
        ApplyTextureFlag(sprite, texture_flag);
        sprite->SetPriority(priority);
        sprite->SetLoadExtra(extra_value, extra_flag);
        sprite->RequestWhole();
        // The rest may have been decoded already: never told inside this call.
        if (sprite->IsInAir()) {
            if (listener) AddDelayCall(listener, sprite, id, std::string());
        } else {
            // Not complete yet, so the listener waits on the sprite under the same id that is
            // returned for cancelling.
            sprite->AddLoadedListner(id, listener);
        }
        return id;
    }
    // Merges in the flag the file already has, so the base load is not given false for a file that
    // earlier asked for repeating textures.
    const bool flag = sprite ? sprite->GetTextureFlag() || texture_flag : texture_flag;
    ResObj* obj = nullptr;
    const uint64_t id = ResObjManager::AsyncLoad(name, listener, &obj, flag, priority, extra_value, extra_flag);
    if (out) *out = obj;
    if (auto* loaded = static_cast<CCResCsprite*>(obj)) {
        ApplyTextureFlag(loaded, texture_flag);
        loaded->RequestWhole();
    }
    return id;
}

uint64_t CCResCspriteManager::AsyncAnimatinLoad(const std::string& name, const std::string& animation,
                                                ResObj::Listner* listener, ResObj** out, bool texture_flag,
                                                uint16_t priority, uint32_t extra_value, bool extra_flag) {
    const std::string normalized = PathTool::NormalizePath(name);
    auto* sprite = normalized.empty() ? nullptr : static_cast<CCResCsprite*>(Create(normalized));
    // By-animation loading can only begin on an idle or prepared file, or continue on one already
    // in that mode. A file in RES_STATE_LOADING for a whole-file request, for example, stays
    // whole, and this request joins it.
    if (!sprite || sprite->GetFileKind() != CCResCsprite::kPackedSprite || sprite->IsWhole() ||
        (!sprite->IsAnimationWise() && sprite->GetLoadState() != RES_STATE_IDLE &&
         sprite->GetLoadState() != RES_STATE_PREPARED)) {
        // Plain pictures, and files already held whole, are served whole.
        const uint64_t id = AsyncLoad(name, listener, out, texture_flag, priority, extra_value, extra_flag);
        return id;
    }
    const uint64_t id = GetNextRequestId();
    if (out) *out = sprite;
    sprite->SetAnimationWise();
    ApplyTextureFlag(sprite, texture_flag);
    sprite->SetPriority(priority);
    sprite->SetLoadExtra(extra_value, extra_flag);
    // True covers built, unknown and failed alike, so the listener must look at the sprite to
    // learn the outcome. On false the sprite keeps the listener and nothing is queued here.
    if (sprite->RequestAnimation(id, animation, listener)) {
        sprite->SubReatin(animation);
        if (listener) AddDelayCall(listener, sprite, id, animation);
    }
    return id;
}

void CCResCspriteManager::CancelAsyncLoad(const std::string& name, uint64_t id) {
    auto* sprite = static_cast<CCResCsprite*>(GetByName(name));
    // An id waits in the sprite's animation list or is left to the base manager, which is asked
    // only when the first finds nothing.
    if (sprite && sprite->RemoveAnimationListener(id)) return;
    ResObjManager::CancelAsyncLoad(name, id);
}

void CCResCspriteManager::AddAToAnimatonTimedAReleaseQueue(CCResCsprite* sprite, uint64_t due_ms) {
    // Stores the handle, not the pointer: a sprite destroyed before the due time is simply not
    // found by GetByHandle.
    animation_queue_.emplace(due_ms, sprite->GetHandle());
}

void CCResCspriteManager::RunInNextUpdate(std::function<void()> fn) {
    next_update_.push_back(std::move(fn));
}

void CCResCspriteManager::UpdateImple() {
    if (!next_update_.empty()) {
        std::vector<std::function<void()>> due;
        // Swapped out first, so a call that queues another one does not disturb this loop; the new
        // one runs in the next update.
        due.swap(next_update_);
        for (auto& fn : due) fn();
    }
    const uint64_t now = eng::Clock::get().nowMicros() / 1000;
    // The queue is ordered by due time, so the loop stops at the first entry not yet past. The
    // entry is erased before the clean, and one clean handles everything due in that sprite, so
    // further entries for it may find nothing to do.
    while (!animation_queue_.empty() && animation_queue_.begin()->first < now) {
        const uint32_t handle = animation_queue_.begin()->second;
        animation_queue_.erase(animation_queue_.begin());
        if (auto* sprite = static_cast<CCResCsprite*>(GetByHandle(handle))) sprite->DelayDeleteAnimatinClean(now);
    }
}

#pragma once
// The cache of packed sprites and plain pictures: one CCResCsprite per name,
// loaded whole or animation by animation, released some time after its last
// user; it also drops animations nobody uses after their delay. Its update
// runs every frame at the system priority (a frame-driver service).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/FrameServices.h"
#include "resource/obj/ResObjManager.h"

class CCResCsprite;

class CCResCspriteManager : public ResObjManager, public ISpriteResManager {
public:
    static CCResCspriteManager* sharedCCResCspriteManger();
    // The shared manager, or null when none was made yet.
    static CCResCspriteManager* Existing();
    // A second instance is refused with an assertion line (and stays unshared).
    CCResCspriteManager();
    ~CCResCspriteManager() override;

    ResObj* Create(const std::string& name) override;

    // Whole-file load: as ResObjManager::AsyncLoad; a file held animation by
    // animation is decoded and built in full from then on.
    uint64_t AsyncLoad(const std::string& name, ResObj::Listner* listener, ResObj** out, bool texture_flag,
                       uint16_t priority = ResObj::kDefaultPriority, uint32_t extra_value = 0,
                       bool extra_flag = false);
    uint64_t AsyncLoad(const std::string& name, ResObj::Listner* listener, ResObj** out) {
        return AsyncLoad(name, listener, out, false);
    }
    // One animation of a packed sprite; the listener is told once it is built
    // (or the file failed), never inside this call. Plain pictures load whole.
    uint64_t AsyncAnimatinLoad(const std::string& name, const std::string& animation, ResObj::Listner* listener,
                               ResObj** out, bool texture_flag, uint16_t priority = ResObj::kDefaultPriority,
                               uint32_t extra_value = 0, bool extra_flag = false);
    uint64_t AsyncAnimatinLoad(const std::string& name, const std::string& animation, ResObj::Listner* listener,
                               ResObj** out) {
        return AsyncAnimatinLoad(name, animation, listener, out, false);
    }
    // Drops the listener of request id, also one waiting for an animation.
    void CancelAsyncLoad(const std::string& name, uint64_t id);

    void AddAToAnimatonTimedAReleaseQueue(CCResCsprite* sprite, uint64_t due_ms);
    size_t AnimationReleaseQueueSize() const { return animation_queue_.size(); }
    // Runs fn in the next update (after the deferred listener calls).
    void RunInNextUpdate(std::function<void()> fn);
    void UpdateImple() override;

    void SetDelayReleaseMemory(int megabytes) override { SetDelayMem(megabytes); }

private:
    void ApplyTextureFlag(CCResCsprite* sprite, bool texture_flag);

    std::multimap<uint64_t, uint32_t> animation_queue_;  // due -> sprite handle
    std::vector<std::function<void()>> next_update_;
};

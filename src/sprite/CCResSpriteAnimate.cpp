/*
 * Starts a load when the action is made and, once it has ended, turns elapsed time or a chosen
 * index into frames set on the target sprite. The result comes either from the manager through the
 * listener or from a check in a step, and both ways end in _OnResLoaded, which picks the
 * animation. The next step then calls the load handler before a frame is shown. Action and
 * listener point at each other, so whichever goes first must clear the other's pointer.
 */
#include "sprite/CCResSpriteAnimate.h"

#include <cmath>
#include <cstring>

#include "diag/Log.h"
#include "eng/FrameAnimation.h"
#include "eng/ScriptEngineProtocol.h"
#include "eng/Sprite.h"
#include "script/ScriptHost.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteManager.h"

namespace {

// position mod n for a whole, non-negative position: integer arithmetic while
// the position is exact in an int64 (far cheaper than fmod, which this runs
// for every action in every frame), always within [0, n - 1].
int WrapIndex(double position, size_t n) {
    // The negated test also catches NaN, which fails such comparisons. n must not be zero;
    // StepByTime returns earlier for an animation without frames. Position 10 with 4 frames gives
    // 2.
    if (!(position >= 0)) return 0;
    if (position < 9.0e15) return static_cast<int>(static_cast<uint64_t>(position) % n);
    const double wrapped = std::fmod(position, static_cast<double>(n));
    return wrapped >= 0 && wrapped < static_cast<double>(n) ? static_cast<int>(wrapped) : 0;
}

void RemoveHandler(int* handler) {
    if (*handler == 0) return;
    if (eng::ScriptEngineProtocol* engine = eng::ScriptEngineManager::getScriptEngine())
        engine->removeScriptHandler(*handler);
    *handler = 0;
}

// Decides between loading the whole file and one animation. The request, the finished check, the
// choice of animation and the destructor must agree on this.
bool IsWholeName(const std::string& name) {
    return name == "*" || name == "default";
}

}  // namespace

// The action's load listener. It holds no reference to the action: the action
// cancels its request when it goes, and the listener then gets only Free().
class AnimateLoadListener final : public ResObj::Listner {
public:
    explicit AnimateLoadListener(CCResSpriteAnimate* owner) : owner_(owner) {}
    void Forget() { owner_ = nullptr; }
    void OnPreparedCompleted(ResObj* obj) override {
        // Both pointers are cleared before the call, so the action no longer sees an outstanding
        // listener and the later Free() does not reach back into it.
        CCResSpriteAnimate* owner = owner_;
        owner_ = nullptr;
        if (owner) {
            owner->listener_ = nullptr;
            owner->_OnResLoaded(static_cast<CCResCsprite*>(obj));
        }
    }
    void Free() override {
        if (owner_) owner_->listener_ = nullptr;
        delete this;
    }

private:
    ~AnimateLoadListener() = default;
    CCResSpriteAnimate* owner_;
};

CCResSpriteAnimate::CCResSpriteAnimate() : eng::TimedAction(10.0f) {}

CCResSpriteAnimate* CCResSpriteAnimate::create(const char* file, const char* animation, bool custom) {
    auto* action = new CCResSpriteAnimate();
    if (!action->init(file, animation, custom)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCResSpriteAnimate::init(const char* file, const char* animation, bool custom) {
    if (!file) {
        CCLog(1, "assertion failed:(%s) %s", "res_name !=0", "CCResSpriteAnimate::init res_name is null");
        return false;
    }
    if (!animation) {
        CCLog(1, "assertion failed:(%s) %s", "anim_name != 0", "CCResSpriteAnimate::init anim_name is null");
        return false;
    }
    file_ = file;
    animation_ = animation;
    // A packed file asked for "*" is played as "default", so _OnResLoaded looks for an animation
    // of that name before it falls back to the first one.
    if (file_.find(".csprite") != std::string::npos && animation_ == "*") animation_ = "default";
    CCResCspriteManager* manager = CCResCspriteManager::sharedCCResCspriteManger();
    listener_ = new AnimateLoadListener(this);
    AnimateLoadListener* listener = listener_;
    ResObj* obj = nullptr;
    if (IsWholeName(animation_)) {
        request_id_ = manager->AsyncLoad(file_, listener, &obj, false, kLoadPriority);
    } else {
        request_id_ = manager->AsyncAnimatinLoad(file_, animation_, listener, &obj, false, kLoadPriority);
    }
    sprite_ = static_cast<CCResCsprite*>(obj);
    if (sprite_) sprite_->retain();
    loading_ = sprite_ != nullptr;
    if (!sprite_) done_ = true;  // a refused name: nothing to wait for
    custom_ = custom;
    setDuration(10.0f);
    return true;
}

CCResSpriteAnimate::~CCResSpriteAnimate() {
    // The listener forgets the action first, since cancelling may free it and Free() would then
    // write to the action. Existing() is used so that a late destructor does not create a new
    // manager.
    if (listener_) listener_->Forget();
    if (loading_ && CCResCspriteManager::Existing()) CCResCspriteManager::Existing()->CancelAsyncLoad(file_, request_id_);
    if (loading_ && sprite_) {
        sprite_->RemoveAnimationListener(request_id_);
        sprite_->RemoveLoadedListner(request_id_);
    }
    RemoveHandler(&end_handler_);
    RemoveHandler(&on_action_handler_);
    RemoveHandler(&on_node_handler_);
    if (anim_) anim_->release();
    anim_ = nullptr;
    if (sprite_) {
        if (!IsWholeName(animation_)) sprite_->RemoveBackAnimatinByName(animation_);
        sprite_->release();
    }
}

void CCResSpriteAnimate::RegisterLuaCallBackFunc(int on_action, int on_node) {
    RemoveHandler(&on_action_handler_);
    RemoveHandler(&on_node_handler_);
    on_action_handler_ = on_action;
    on_node_handler_ = on_node;
}

void CCResSpriteAnimate::setAnimEndFuncId(int handler) {
    RemoveHandler(&end_handler_);
    end_handler_ = handler;
}

void CCResSpriteAnimate::setCurFrameByIndex(int index) {
    if (custom_) current_ = index;
}

void CCResSpriteAnimate::setMainSpriteDelayReleaseTime(int ms) {
    delay_release_ = ms;
    // A negative time is only stored and means no setting. Before a successful load the value
    // waits in delay_release_ until _OnResLoaded applies it.
    if (sprite_ && sprite_->IsOk() && ms >= 0) sprite_->SetDelayReleaseTime(ms);
}

void CCResSpriteAnimate::_OnResLoaded(CCResCsprite* sprite) {
    loading_ = false;
    request_id_ = 0;
    // Taken as over until proved otherwise: a failed load returns with done_ set, and a named
    // animation missing from a packed file leaves it set too.
    done_ = true;
    if (!sprite || !sprite->IsOk()) return;  // the action ends
    if (delay_release_ >= 0) sprite->SetDelayReleaseTime(delay_release_);
    eng::FrameAnimation* anim = nullptr;
    if (sprite->GetFileKind() == CCResCsprite::kPackedSprite && !IsWholeName(animation_)) {
        anim = sprite->GetAnimationByName(animation_);
        if (anim) {
            setDuration(anim->duration());
            done_ = false;
        }
    } else {
        anim = animation_ == "default" ? sprite->GetAnimationByName("default") : nullptr;
        if (!anim) anim = sprite->GetFirstAnimation();
        done_ = false;
    }
    if (anim) {
        anim->retain();
        if (anim_) anim_->release();
        anim_ = anim;
        anim_duration_ = anim->duration();
    } else {
        CCLog(4, "GET ANIMATION ERROR %s", file_.c_str());
    }
    if (getTarget()) loaded_with_target_ = true;
}

void CCResSpriteAnimate::TakeFinishedLoad() {
    if (!loading_ || !sprite_) return;
    const bool known = sprite_->GetLoadState() == RES_STATE_FAILED ||
                       (sprite_->IsWhole() && sprite_->IsInAir()) ||
                       (!IsWholeName(animation_) && sprite_->IsAnimatinPresented(animation_));
    if (!known) return;
    // The manager would tell the listener in its next update; the result is known now.
    if (listener_) listener_->Forget();
    listener_ = nullptr;
    // The cancel needs request_id_, so it must come before _OnResLoaded zeroes it. With the
    // listener forgotten as well, the result is taken only once.
    if (CCResCspriteManager* manager = CCResCspriteManager::Existing()) manager->CancelAsyncLoad(file_, request_id_);
    _OnResLoaded(sprite_);
}

void CCResSpriteAnimate::startWithTarget(eng::Node* target) {
    eng::TimedAction::startWithTarget(target);
    target_sprite_ = dynamic_cast<eng::Sprite*>(target);
    elapsed_ = 0;
    first_tick_ = true;
}

void CCResSpriteAnimate::CallLoadHandler() {
    if (load_handler_called_) return;
    load_handler_called_ = true;
    // The ids move to locals and the members are zeroed before the script runs, so handlers it
    // registers meanwhile are kept and the old ids are removed once, below.
    int on_action = on_action_handler_, on_node = on_node_handler_;
    on_action_handler_ = on_node_handler_ = 0;
    ScriptHost* host = ScriptHost::Existing();
    const int handler = loaded_with_target_ ? on_action : on_node;
    if (host && handler) {
        // The script may drop the last other reference. autorelease() gives this hold back later
        // than release() would, so step() can still read members after the call.
        retain();
        host->SaveStackTop();
        host->pushFunction(handler);
        if (loaded_with_target_) {
            host->CallFunctionInStackTop("CCResSpriteAnimate::_OnResLoaded", "o", static_cast<eng::Ref*>(this));
        } else {
            host->CallFunctionInStackTop("CCResSpriteAnimate::_OnResLoaded", "n", getTarget());
        }
        host->RestoreStackTop();
        autorelease();
    }
    RemoveHandler(&on_action);
    RemoveHandler(&on_node);
}

void CCResSpriteAnimate::step(float dt) {
    if (timed_out_) {
        done_ = true;
        return;
    }
    // The first step counts as time zero, whatever its dt. Later steps add up even while loading,
    // so at normal speed an animation that arrives after 0.3 s begins 0.3 s in.
    if (first_tick_) {
        first_tick_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += dt;
    }
    TakeFinishedLoad();
    if (loading_) return;
    CallLoadHandler();
    // The handler may have stopped the action or removed its target.
    if (!getTarget() || !isRunning()) return;
    if (!anim_) return;
    if (custom_) {
        StepByIndex();
    } else {
        StepByTime();
    }
}

// An index outside the frames changes nothing. shown_ spares the sprite a repeated set of the same
// frame, and the cached target_sprite_ is used only while a target exists.
void CCResSpriteAnimate::Show(int index) {
    const auto& frames = anim_->getFrames();
    if (index < 0 || static_cast<size_t>(index) >= frames.size()) return;
    current_ = index;
    if (index == shown_) return;
    eng::Sprite* sprite = getTarget() ? target_sprite_ : nullptr;
    if (!sprite) return;
    shown_ = index;
    sprite->setDisplayFrame(frames[static_cast<size_t>(index)].spriteFrame);
}

void CCResSpriteAnimate::ClearTargetPicture() {
    if (auto* sprite = dynamic_cast<eng::Sprite*>(getTarget())) {
        sprite->clearPicture();
        shown_ = -1;
    }
}

void CCResSpriteAnimate::FireEnd() {
    // Cleared before the script runs, so the end is reported once. The hold outlasts this call
    // because StepByTime may still clear the picture afterwards.
    first_cycle_ = false;
    retain();
    if (ScriptHost* host = ScriptHost::Existing()) host->executeCCResCspriteAnimateEndEvent(this, animation_.c_str());
    autorelease();
}

void CCResSpriteAnimate::StepByIndex() {
    const int n = static_cast<int>(anim_->frameCount());
    if (n == 0) return;
    if (current_ < 0 || current_ >= n) current_ = 0;
    Show(current_);
}

void CCResSpriteAnimate::StepByTime() {
    const size_t n = anim_->frameCount();
    const double d = anim_duration_;
    // A zero length or no frames: frame 0 (or nothing), never an end.
    if (n == 0) return;
    if (!(d > 0)) {
        Show(0);
        return;
    }
    double t = elapsed_ * speed_;
    if (!std::isfinite(t) || t < 0) t = 0;
    // Frames share the length equally here: 8 frames in 0.8 s at t = 0.25 give floor(2.5) = 2. The
    // position is cast to int only when below n, since a huge one would not fit.
    const double position = std::floor(t * static_cast<double>(n) / d);
    const bool past = position >= static_cast<double>(n);
    int index = past ? 0 : static_cast<int>(position);
    switch (anim_->getLoopType()) {
        // Repeats. The step that ends the first cycle only fires the event and leaves the picture
        // alone; later positions wrap, so 9 with 8 frames gives 1.
        case 0:
            if (past && first_cycle_) {
                FireEnd();
                return;
            }
            index = past ? WrapIndex(position, n) : index;
            break;
        case 1:
            if (!past) break;
            done_ = true;
            if (first_cycle_) FireEnd();
            ClearTargetPicture();
            return;
        // Holds the last frame and leaves done_ unset, so reaching the end does not finish the
        // action.
        case 2:
            if (past && first_cycle_) {
                FireEnd();
                return;
            }
            if (past) index = static_cast<int>(n) - 1;
            break;
        // Repeats using each frame's own playTimeMs. With frames of 100 and 300 ms, t = 0.2 leaves
        // 0.1 and then -0.2, so index 1. The 1 ms tolerance switches slightly early: t = 0.0995
        // already gives index 1.
        case 3: {
            const bool wrapped = t >= d;
            t = std::fmod(t, d);
            if (wrapped && first_cycle_) {
                FireEnd();
                return;
            }
            const auto& frames = anim_->getFrames();
            index = static_cast<int>(n) - 1;
            for (size_t i = 0; i < n; ++i) {
                t -= frames[i].playTimeMs / 1000.0;
                if (t <= -0.001) {
                    index = static_cast<int>(i);
                    break;
                }
            }
            break;
        }
        default:
            ClearTargetPicture();
            return;
    }
    if (!getTarget()) return;
    Show(index);
}

void CCResSpriteAnimate::stop() {
    // While loading, this action has put nothing on the sprite, and after TimeOut() the picture
    // must stay, so neither case clears it.
    if (!loading_ && !timed_out_) ClearTargetPicture();
    eng::TimedAction::stop();
}

// The copy makes its own load request and starts from the beginning. Handler ids are not carried
// over: each action removes its own, so a shared id would be removed twice.
eng::NodeAction* CCResSpriteAnimate::copyWithZone() {
    CCResSpriteAnimate* copy = create(file_.c_str(), animation_.c_str(), custom_);
    if (copy) {
        copy->speed_ = speed_;
        copy->delay_release_ = delay_release_;
        copySettingsTo(copy);
    }
    return copy;
}

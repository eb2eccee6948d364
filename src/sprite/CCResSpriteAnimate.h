#pragma once
// Plays a packed-sprite animation on a sprite: frames by time in one of four
// loop modes (or chosen by index in custom mode), sped up by a ratio, with
// script handlers for the end of the first cycle and for the load.
#include <cstdint>
#include <string>

#include "eng/NodeAction.h"

class CCResCsprite;
class AnimateLoadListener;
namespace eng {
class FrameAnimation;
class Sprite;
}

class CCResSpriteAnimate : public eng::TimedAction {
public:
    static constexpr uint16_t kLoadPriority = 65503;

    // Autoreleased; null when a name is null (an assertion line).
    static CCResSpriteAnimate* create(const char* file, const char* animation, bool custom = false);
    ~CCResSpriteAnimate() override;
    const char* ScriptTypeName() const override { return "CCResSpriteAnimate"; }
    const char* getActionType() const { return "CCResSpriteAnimate"; }

    // Script handlers (ids; 0 for none), released when the action goes. The
    // load handlers are called once after loading: on_action with the action
    // when the load ended while it had a target, else on_node with the target.
    void RegisterLuaCallBackFunc(int on_action, int on_node);
    // Called with the animation name when the first cycle ends.
    void setAnimEndFuncId(int handler);
    int getAnimEndFuncId() const { return end_handler_; }
    // Custom mode: the frame shown (out of range: frame 0). Nothing otherwise.
    void setCurFrameByIndex(int index);
    // How long the file's unused animations stay (ms), applied to the file.
    void setMainSpriteDelayReleaseTime(int ms);
    // Ends the action at its next step, leaving the picture shown.
    void TimeOut() { timed_out_ = true; }
    float getSpeedUpRatio() const { return speed_; }
    void setSpeedUpRatio(float ratio) { speed_ = ratio; }

    const std::string& getResName() const { return file_; }
    const std::string& getAnimName() const { return animation_; }
    bool isLoading() const { return loading_; }
    int getCurrentFrame() const { return current_; }

    void startWithTarget(eng::Node* target) override;
    void step(float dt) override;
    void update(float progress) override {}
    void stop() override;
    bool isDone() const override { return done_; }
    eng::NodeAction* copyWithZone() override;
    eng::NodeAction* reverse() { return copyWithZone(); }

    // The load ended (from the listener, or at a step once it is known).
    void _OnResLoaded(CCResCsprite* sprite);

private:
    friend class AnimateLoadListener;
    CCResSpriteAnimate();
    bool init(const char* file, const char* animation, bool custom);
    // A load the manager would report in its next update is taken now.
    void TakeFinishedLoad();
    void CallLoadHandler();
    void StepByTime();
    void StepByIndex();
    void Show(int index);
    void FireEnd();
    void ClearTargetPicture();

    std::string file_, animation_;
    CCResCsprite* sprite_ = nullptr;       // held
    eng::FrameAnimation* anim_ = nullptr;  // held
    double anim_duration_ = 0;            // anim_'s duration(), which a built animation keeps
    int32_t current_ = -1;
    int32_t shown_ = -1;
    eng::Sprite* target_sprite_ = nullptr;  // the target as a sprite (null for other nodes), found once
    uint64_t request_id_ = 0;
    bool loading_ = false;
    bool first_cycle_ = true;
    bool done_ = false;
    bool custom_ = false;
    int end_handler_ = 0;
    int on_action_handler_ = 0;
    int on_node_handler_ = 0;
    int32_t delay_release_ = -1;
    bool loaded_with_target_ = false;
    bool timed_out_ = false;
    float speed_ = 1.0f;
    double elapsed_ = 0;
    bool first_tick_ = true;
    bool load_handler_called_ = false;
    AnimateLoadListener* listener_ = nullptr;  // while the request is outstanding
};

#pragma once
// One running animation: a getter and a setter coupled with a clock, a speed,
// a period and looping. Owned by its manager, which deletes it at the end of
// an update once it is queued for deletion.
#include <string>

#include "anim/AnimInterfaces.h"

class AnimationManager;

class AnimationState {
public:
    // A looping period at or below this counts as this.
    static constexpr double kMinLoopPeriod = 0.01;

    AnimationState(AnimationManager* manager, std::string name, IAnimValGetter* getter, bool ownsGetter,
                   IAnimValSetter* setter, double speed);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Advances by dt seconds (times the speed), delivers the value, and at the end
    // of a non-looping run calls the end handler; queues itself for deletion when
    // it finished or its setter or getter failed.
    void AddTime(double dt);
    // Jumps to t and delivers the value there.
    void SetTimePosition(double t);
    // Queues the state for deletion at the end of its manager's update.
    void DeleteMe();
    // As DeleteMe, and nothing of the state runs any more (the module is being cleared).
    void Cancel();

    bool IsDeleteQueued() const { return deleteQueued_; }
    const std::string& GetName() const { return name_; }
    double GetTimePosition() const { return time_; }
    double GetPeriod() const { return period_; }
    bool IsLoop() const { return loop_; }
    double GetSpeed() const { return speed_; }
    void SetSpeed(double speed) { speed_ = speed; }
    IAnimValGetter* GetGetter() const { return getter_; }

private:
    bool ownsGetter_;
    IAnimValGetter* getter_;
    IAnimValSetter* setter_;
    double period_;
    bool loop_;
    double time_ = 0;
    double speed_;
    AnimationManager* manager_;
    std::string name_;
    bool deleteQueued_ = false;
    bool cancelled_ = false;
};

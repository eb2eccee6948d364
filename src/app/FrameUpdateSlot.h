#pragma once
// Remembers which scheduler a target's per-frame update went to, so it can be
// taken off again even when the frame driver was replaced in between.
namespace eng {
class Ref;
class Scheduler;
}  // namespace eng

class FrameUpdateSlot {
public:
    // Schedules target->update(dt) on the current frame driver's scheduler.
    void Schedule(eng::Ref* target, int priority);
    // Unschedules target if its scheduler still exists.
    void Unschedule(eng::Ref* target);
    bool IsScheduled() const { return on_ != nullptr; }

private:
    eng::Scheduler* on_ = nullptr;
};

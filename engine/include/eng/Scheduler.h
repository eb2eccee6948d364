#pragma once
// Per-frame updates ordered by priority, and timed selectors.
// Targets may unschedule themselves (or others) during update: removal marks
// the entry and the sweep happens after the pass.
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Ref;

// Priority of the frame driver's own services; they run before every other update.
constexpr int kSystemPriority = INT_MIN;

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;

    // Calls target->update(dt) every frame; lower priority numbers run first,
    // ties in scheduling order. Scheduling a target twice keeps the first entry.
    void scheduleUpdateForTarget(Ref* target, int priority, bool paused);
    void unscheduleUpdateForTarget(Ref* target);
    bool isScheduledForUpdate(Ref* target) const;

    // Calls fn every interval seconds (0 = every frame), repeat+1 times
    // (UINT_MAX = forever), first after delay. key names it for unschedule.
    void schedule(Callback fn, Ref* target, const std::string& key, float interval,
                  unsigned repeat = UINT_MAX, float delay = 0, bool paused = false);
    void unschedule(const std::string& key, Ref* target);
    void unscheduleAllForTarget(Ref* target);

    // Script handler timers (the engine binding's scheduleScriptFunc);
    // each fire calls the script engine's executeSchedule(handler, dt).
    unsigned scheduleScriptFunc(int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned entryId);

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);

    void update(float dt);

private:
    struct UpdateEntry {
        Ref* target;
        int priority;
        bool paused;
        bool removed;
        uint64_t order;
    };
    struct TimerEntry {
        Callback fn;
        Ref* target;
        std::string key;
        float interval, elapsed, delay;
        unsigned repeat, fired;
        bool paused, removed, delayDone;
        unsigned scriptEntryId;
    };
    std::vector<UpdateEntry> updates_;
    std::vector<TimerEntry> timers_;
    uint64_t nextOrder_ = 0;
    unsigned nextScriptEntry_ = 1;
    bool updating_ = false;
    void sweep();
};

}  // namespace eng

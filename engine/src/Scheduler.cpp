// Per-frame updates and timers. Entries are only marked while a pass runs and
// swept after it, so callbacks may schedule and unschedule freely.
#include "eng/Scheduler.h"

#include <algorithm>

#include "eng/Ref.h"
#include "eng/ScriptEngineProtocol.h"

namespace eng {
namespace {

// A lower priority number runs earlier, and equal numbers run in the order they were scheduled.
bool RunsBefore(int priorityA, uint64_t orderA, int priorityB, uint64_t orderB) {
    return priorityA != priorityB ? priorityA < priorityB : orderA < orderB;
}

}  // namespace

// The target is held without a reference, so it must be unscheduled before it dies, as Node's
// destructor does. Scheduling it again does not change its priority; an entry already marked as
// removed does not count as scheduled.
void Scheduler::scheduleUpdateForTarget(Ref* target, int priority, bool paused) {
    if (!target || isScheduledForUpdate(target)) return;
    UpdateEntry entry{target, priority, paused, false, nextOrder_++};
    if (updating_) {
        // Appended past the pass's end, so it starts next frame; the sweep sorts it in.
        updates_.push_back(entry);
        return;
    }
    auto at = std::upper_bound(updates_.begin(), updates_.end(), entry,
                               [](const UpdateEntry& a, const UpdateEntry& b) {
                                   return RunsBefore(a.priority, a.order, b.priority, b.order);
                               });
    updates_.insert(at, entry);
}

void Scheduler::unscheduleUpdateForTarget(Ref* target) {
    for (UpdateEntry& entry : updates_) {
        if (entry.target == target) entry.removed = true;
    }
    // Erasing during a pass would shift the entries that update walks by index, so then the mark
    // alone has to do until the pass ends.
    if (!updating_) sweep();
}

bool Scheduler::isScheduledForUpdate(Ref* target) const {
    for (const UpdateEntry& entry : updates_) {
        if (entry.target == target && !entry.removed) return true;
    }
    return false;
}

void Scheduler::schedule(Callback fn, Ref* target, const std::string& key, float interval,
                         unsigned repeat, float delay, bool paused) {
    for (TimerEntry& timer : timers_) {
        if (!timer.removed && timer.scriptEntryId == 0 && timer.target == target && timer.key == key) {
            // Scheduling a known timer again only changes its timing.
            timer.interval = interval;
            // The callback, the paused state and the time already counted stay as they were; the
            // new function passed in is dropped.
            timer.repeat = repeat;
            timer.delay = delay;
            return;
        }
    }
    // Without a delay the first fire comes after one full interval. With delay 2 and interval 0.5
    // it comes at 2 seconds and then every 0.5.
    timers_.push_back(TimerEntry{std::move(fn), target, key, interval, 0, delay, repeat, 0, paused,
                                 false, delay <= 0, 0});
}

void Scheduler::unschedule(const std::string& key, Ref* target) {
    for (TimerEntry& timer : timers_) {
        if (timer.scriptEntryId == 0 && timer.target == target && timer.key == key) timer.removed = true;
    }
    if (!updating_) sweep();
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    for (TimerEntry& timer : timers_) {
        if (timer.scriptEntryId == 0 && timer.target == target) timer.removed = true;
    }
    for (UpdateEntry& entry : updates_) {
        if (entry.target == target) entry.removed = true;
    }
    if (!updating_) sweep();
}

// These entries have no target, so pausing or unscheduling by target passes them by; they are
// stopped through the returned id. The engine is looked up at each fire, so it may change or go
// away in between.
unsigned Scheduler::scheduleScriptFunc(int handler, float interval, bool paused) {
    const unsigned id = nextScriptEntry_++;
    Callback fire = [handler](float dt) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine()) {
            engine->executeSchedule(handler, dt);
        }
    };
    timers_.push_back(TimerEntry{std::move(fire), nullptr, std::string(), interval, 0, 0, UINT_MAX, 0,
                                 paused, false, true, id});
    return id;
}

void Scheduler::unscheduleScriptEntry(unsigned entryId) {
    for (TimerEntry& timer : timers_) {
        if (timer.scriptEntryId == entryId) timer.removed = true;
    }
    if (!updating_) sweep();
}

// A paused timer gathers no time: paused 0.3 into an interval of 0.5, it needs another 0.2 after
// resuming.
void Scheduler::pauseTarget(Ref* target) {
    for (UpdateEntry& entry : updates_) {
        if (entry.target == target) entry.paused = true;
    }
    for (TimerEntry& timer : timers_) {
        if (timer.target == target && timer.scriptEntryId == 0) timer.paused = true;
    }
}

void Scheduler::resumeTarget(Ref* target) {
    for (UpdateEntry& entry : updates_) {
        if (entry.target == target) entry.paused = false;
    }
    for (TimerEntry& timer : timers_) {
        if (timer.target == target && timer.scriptEntryId == 0) timer.paused = false;
    }
}

void Scheduler::update(float dt) {
    if (updating_) return;  // no nested passes
    updating_ = true;

    // Entries added during the pass land past these bounds and wait a frame.
    const size_t updateCount = updates_.size();
    for (size_t i = 0; i < updateCount; ++i) {
        // Copied because the callback may schedule something and move the vector. The flags are
        // read only now, so an entry removed or paused earlier in this pass is skipped.
        const UpdateEntry entry = updates_[i];
        if (!entry.removed && !entry.paused) entry.target->update(dt);
    }

    const size_t timerCount = timers_.size();
    for (size_t i = 0; i < timerCount; ++i) {
        TimerEntry& timer = timers_[i];
        if (timer.removed || timer.paused) continue;
        timer.elapsed += dt;
        float fireDt;
        if (!timer.delayDone) {
            if (timer.elapsed < timer.delay) continue;
            timer.delayDone = true;
            fireDt = timer.elapsed;
            // Time beyond the delay is not carried over; the first interval starts from zero.
            timer.elapsed = 0;
        } else {
            if (timer.elapsed < timer.interval) continue;
            fireDt = timer.elapsed;
            // The remainder is kept so the rhythm does not drift: at interval 0.5, an elapsed 0.6
            // fires and leaves 0.1. An elapsed 1.3 would leave 0.8, a whole interval or more, and
            // is reset to 0.
            timer.elapsed -= timer.interval;
            // One fire per frame at most: a long frame does not replay missed ones.
            if (timer.elapsed >= timer.interval || timer.interval <= 0) timer.elapsed = 0;
        }
        ++timer.fired;
        // The repeat count excludes the first fire, so repeat 3 fires four times. Marking comes
        // before the callback, which can then schedule the same key afresh instead of changing
        // this finished timer.
        if (timer.repeat != UINT_MAX && timer.fired > timer.repeat) timer.removed = true;
        // The callback may add timers (moving the vector), so it runs from a copy.
        Callback fn = timer.fn;
        fn(fireDt);
    }

    updating_ = false;
    sweep();
}

void Scheduler::sweep() {
    std::erase_if(updates_, [](const UpdateEntry& e) { return e.removed; });
    std::erase_if(timers_, [](const TimerEntry& t) { return t.removed; });
    // Only entries appended during a pass can break the order, so the sort is usually skipped.
    // Order numbers settle ties, so a stable sort is not needed.
    if (!std::is_sorted(updates_.begin(), updates_.end(), [](const UpdateEntry& a, const UpdateEntry& b) {
            return RunsBefore(a.priority, a.order, b.priority, b.order);
        })) {
        std::sort(updates_.begin(), updates_.end(), [](const UpdateEntry& a, const UpdateEntry& b) {
            return RunsBefore(a.priority, a.order, b.priority, b.order);
        });
    }
}

}  // namespace eng

#pragma once
// A timer queue that scripts create and advance with their own clock: script
// functions called once after a delay, periodically for a span of time, or a
// given number of times. GL thread only; timers fire from inside Update.
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

class TimerQuest;

// One registered timer.
struct TimerQuestItem {
    uint32_t id = 0;
    int handler = 0;       // script function handler, released with the item
    bool endless = false;  // never expires by time or count
    double interval = 0;
    double endTime = 0;   // period quests expire once the next firing passes this
    double nextTime = 0;
    int runCount = 0;
    int runTimes = -1;  // run-times quests end after this many firings; -1 for the others
    TimerQuest* queue = nullptr;
};

class TimerQuest {
public:
    TimerQuest() = default;
    ~TimerQuest();
    TimerQuest(const TimerQuest&) = delete;
    TimerQuest& operator=(const TimerQuest&) = delete;

    // Each add takes over the handler (released when the timer ends) and returns the new id.
    // Once at now + delay.
    uint32_t AddDelayQuest(int handler, double delay);
    // At now + interval, then every interval while the next firing is not later than
    // now + duration; a negative duration never expires. An interval <= 0 fires once per
    // Update until the queue's time passes now + duration.
    uint32_t AddPeriodQuest(int handler, double interval, double duration);
    // At now + interval, then every interval, times firings in all (at least one); a negative
    // count never ends. An interval <= 0 fires once per Update.
    uint32_t AddRunTimesQuest(int handler, double interval, int times);
    // The timer is dropped uncalled when it next comes due; unknown ids are ignored.
    void CancelQuest(uint32_t id);
    // Sets the queue's time and fires every live timer that is due, in time order
    // (equal times in insertion order), each at most once.
    void Update(double now);
    // Ends every timer; safe from inside one of this queue's handlers (nothing of
    // the queue runs after it in that Update).
    void Stop();
    // Stops and deletes the queue, or, inside its own Update, stops it now and
    // deletes it when that Update returns.
    void Destroy();

    double GetNowTime() const { return now_; }
    // Timers not yet ended or cancelled.
    size_t LiveCount() const { return live_.size(); }

private:
    using Queue = std::multimap<double, TimerQuestItem*>;

    uint32_t Add(int handler, double firstTime, double interval, double endTime, bool endless, int runTimes);
    void Fire(TimerQuestItem* item);
    // True when the item is still due to fire later; updates its times.
    bool Advance(TimerQuestItem* item) const;
    // A period quest with an interval <= 0 whose span the queue's time has passed.
    bool PeriodOver(const TimerQuestItem* item) const;
    void DestroyItem(TimerQuestItem* item);

    Queue queue_;
    std::unordered_set<uint32_t> live_;
    uint32_t lastId_ = 0;
    double now_ = 0;
    int updateDepth_ = 0;
    bool deletePending_ = false;
};

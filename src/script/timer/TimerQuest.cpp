#include "script/timer/TimerQuest.h"

#include <utility>

#include "script/ScriptHost.h"

namespace {

ScriptHost* LiveHost() {
    ScriptHost* host = ScriptHost::Existing();
    return host && !host->IsClosed() ? host : nullptr;
}

// A delay quest's end lies one second after its only firing; its interval is
// long enough that the second firing always passes that end.
constexpr double kDelayInterval = 10;
constexpr double kDelayGrace = 1;

}  // namespace

TimerQuest::~TimerQuest() { Stop(); }

uint32_t TimerQuest::Add(int handler, double firstTime, double interval, double endTime, bool endless,
                         int runTimes) {
    auto* item = new TimerQuestItem();
    item->id = ++lastId_;
    item->handler = handler;
    item->endless = endless;
    item->interval = interval;
    item->endTime = endTime;
    item->nextTime = firstTime;
    item->runTimes = runTimes;
    item->queue = this;
    live_.insert(item->id);
    queue_.emplace(item->nextTime, item);
    return item->id;
}

uint32_t TimerQuest::AddDelayQuest(int handler, double delay) {
    return Add(handler, now_ + delay, kDelayInterval, now_ + delay + kDelayGrace, false, -1);
}

uint32_t TimerQuest::AddPeriodQuest(int handler, double interval, double duration) {
    return Add(handler, now_ + interval, interval, now_ + duration, duration < 0, -1);
}

uint32_t TimerQuest::AddRunTimesQuest(int handler, double interval, int times) {
    // The end time is kept for what it tells; the count decides (an interval <= 0 never passes it).
    return Add(handler, now_ + interval, interval, now_ + times * interval + 0.1 * interval, times < 0,
               times < 0 ? -1 : times);
}

void TimerQuest::CancelQuest(uint32_t id) { live_.erase(id); }

void TimerQuest::Update(double now) {
    now_ = now;
    ++updateDepth_;
    std::vector<TimerQuestItem*> due;
    auto end = queue_.upper_bound(now);
    for (auto it = queue_.begin(); it != end; ++it) due.push_back(it->second);
    queue_.erase(queue_.begin(), end);
    for (TimerQuestItem* item : due) {
        // Stop() or CancelQuest() from an earlier handler took the id out of the live set.
        if (live_.count(item->id) == 0) {
            DestroyItem(item);
            continue;
        }
        if (PeriodOver(item)) {
            live_.erase(item->id);
            DestroyItem(item);
            continue;
        }
        Fire(item);
    }
    if (--updateDepth_ == 0 && deletePending_) delete this;
}

void TimerQuest::Fire(TimerQuestItem* item) {
    int result = 0;
    if (ScriptHost* host = LiveHost()) {
        result = host->executeFunctionByHandler(item->handler, 0);
    }
    // The handler may have cancelled its own timer or stopped the queue.
    if (result != 0 || live_.count(item->id) == 0 || !Advance(item)) {
        live_.erase(item->id);
        DestroyItem(item);
        return;
    }
    queue_.emplace(item->nextTime, item);
}

bool TimerQuest::Advance(TimerQuestItem* item) const {
    ++item->runCount;
    item->nextTime += item->interval;
    if (item->endless) return true;
    if (item->runTimes >= 0) return item->runCount < item->runTimes;
    // A period that does not move forward never passes its end: PeriodOver decides.
    if (item->interval <= 0) return true;
    return item->nextTime <= item->endTime;
}

bool TimerQuest::PeriodOver(const TimerQuestItem* item) const {
    return !item->endless && item->runTimes < 0 && item->interval <= 0 && now_ > item->endTime;
}

void TimerQuest::DestroyItem(TimerQuestItem* item) {
    if (ScriptHost* host = LiveHost()) host->removeScriptHandler(item->handler);
    delete item;
}

void TimerQuest::Stop() {
    live_.clear();
    Queue items;
    items.swap(queue_);
    for (auto& entry : items) DestroyItem(entry.second);
}

void TimerQuest::Destroy() {
    if (updateDepth_ > 0) {
        Stop();
        deletePending_ = true;
        return;
    }
    delete this;
}

#pragma once
// A setter that records what it is given, with optional actions run from
// inside its calls, and keyframe helpers.
#include <functional>
#include <string>
#include <vector>

#include "anim/AnimInterfaces.h"

struct SetterLog {
    std::vector<std::string> events;  // "set <c0>" and "end", in call order
    int freed = 0;
};

class RecordingSetter : public IAnimValSetter {
public:
    explicit RecordingSetter(SetterLog* log, std::string tag = "") : log_(log), tag_(std::move(tag)) {}
    ~RecordingSetter() override { ++log_->freed; }

    int OnSetValue(const AnimValue& value) override {
        char text[64];
        std::snprintf(text, sizeof(text), "%sset %g", tag_.c_str(), value.c0);
        log_->events.emplace_back(text);
        return onSet ? onSet(value) : 0;
    }
    void OnRegularEnd() override {
        log_->events.push_back(tag_ + "end");
        if (onEnd) onEnd();
    }

    std::function<int(const AnimValue&)> onSet;
    std::function<void()> onEnd;

private:
    SetterLog* log_;
    std::string tag_;
};

inline AnimValue Key(double time, double c0, double c1 = 0, double c2 = 0, double c3 = 0) {
    AnimValue k;
    k.time = time;
    k.c0 = c0;
    k.c1 = c1;
    k.c2 = c2;
    k.c3 = c3;
    return k;
}

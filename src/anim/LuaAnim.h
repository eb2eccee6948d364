#pragma once
// The script ends of an animation: a setter that hands each value to a script
// function (and calls an optional end handler), and a getter whose values come
// from a script function. Both own their handlers and release them when freed.
#include "anim/AnimInterfaces.h"

class LuaAnimSetter : public IAnimValSetter {
public:
    // endHandler 0: none.
    LuaAnimSetter(int handler, int endHandler) : handler_(handler), endHandler_(endHandler) {}
    ~LuaAnimSetter() override;

    // Calls the handler with a script-owned copy of the value (it may be kept past
    // the call); non-zero when the call failed.
    int OnSetValue(const AnimValue& value) override;
    // Calls the end handler with no arguments.
    void OnRegularEnd() override;

private:
    int handler_;
    int endHandler_;
};

class LuaAnimGetter : public IAnimValGetter {
public:
    LuaAnimGetter(int handler, bool loop, double period);
    ~LuaAnimGetter() override;

    // Calls the handler with t; its first four results are c0-c3 (0 for missing or
    // non-number results). A handler that raises gives zeros and breaks the getter.
    AnimValue GetValue(double t) override;
    double GetPeriod() override { return period_; }
    bool IsLoop() const override { return loop_; }
    bool IsBroken() const override { return broken_; }

private:
    int handler_;
    int adapter_ = 0;  // the handler wrapped so that it always yields four numbers
    bool loop_;
    double period_;
    bool broken_ = false;
};

#pragma once
// The script-facing facade of an animation module. Handlers are script function
// handlers; every call takes them over (a refused call releases them). Script
// animations interpolate ADT_VECTOR4 values at speed 1.
#include <string>

#include "anim/AnimValue.h"
#include "anim/KeyFrameSet.h"

class IAnimationModule;

class AnimCoreSAgent {
public:
    void Init(IAnimationModule* module) { module_ = module; }
    IAnimationModule* GetModule() const { return module_; }

    // Stores the set as a named template; true when the name was new.
    bool SaveKeyFrame(const std::string& name, const KeyFrameSet& set, bool loop, bool spline);
    // Each true when the animation started. endHandler 0: none.
    bool CreateKeyAnim(int setter, const KeyFrameSet& set, bool loop, bool spline, int endHandler);
    // False for an unknown template name.
    bool CreateKeyAnimFromSave(int setter, const std::string& name, int endHandler);
    bool CreateCustomAnim(int setter, int getter, bool loop, double period, int endHandler);
    // Two keyframes (0, from) and (duration, to).
    bool CreateFastAnim(int setter, const FrameParam& from, const FrameParam& to, double duration, bool loop,
                        bool spline, int endHandler);
    // Ends every animation and drops every template of the module.
    void Stop();

private:
    IAnimationModule* module_ = nullptr;
};

#pragma once
// The pluggable parts of the keyframe core: what produces a value for a time,
// what consumes it, and the module that owns the running animations.
#include <string>
#include <vector>

#include "anim/AnimValue.h"

class AnimationState;
class KeyFrameAnimValGetter;

class IAnimValGetter {
public:
    virtual ~IAnimValGetter() = default;
    // The value at time t (seconds).
    virtual AnimValue GetValue(double t) = 0;
    // Seconds of one run.
    virtual double GetPeriod() = 0;
    virtual bool IsLoop() const = 0;
    // Releases the getter (it deletes itself).
    virtual void Free() { delete this; }
    // True once the getter cannot produce values any more; its animation stops.
    virtual bool IsBroken() const { return false; }
};

class IAnimValSetter {
public:
    virtual ~IAnimValSetter() = default;
    // Takes one value; non-zero stops the animation.
    virtual int OnSetValue(const AnimValue& value) = 0;
    // A non-looping animation ran past its period.
    virtual void OnRegularEnd() {}
    virtual void Free() { delete this; }
};

class IModule {
public:
    virtual ~IModule() = default;
    virtual bool Init() = 0;
    virtual bool Start() = 0;
    virtual void Update() = 0;
    virtual void Stop() = 0;
    virtual void Release() = 0;
    virtual void Free() = 0;
};

// Every create operation takes over the setter (and a getter it is handed): on
// refusal (null result) both are freed. Names must be unique; an empty name is
// replaced by a generated one. Nothing can be created while a setter runs.
class IAnimationModule : public IModule {
public:
    // Advances every animation by the module clock's last elapsed time.
    virtual void ManualUpdate() = 0;
    // Stores a keyframe getter under name for many animations; false when the name is taken.
    virtual bool CreateKeyFrameAnimGetterAsTemplate(const std::string& name, AnimDataType type, bool loop, bool spline,
                                                    const std::vector<AnimValue>& keyframes) = 0;
    virtual AnimationState* CreateAnimationByTemplateGetterWithName(const std::string& name,
                                                                    const std::string& templateName,
                                                                    IAnimValSetter* setter, double speed) = 0;
    virtual AnimationState* CreateAnimationByTemplateGetter(const std::string& templateName, IAnimValSetter* setter,
                                                            double speed) = 0;
    virtual AnimationState* CreateAnimationByCustomGetterWithName(const std::string& name, IAnimValGetter* getter,
                                                                  IAnimValSetter* setter, double speed) = 0;
    virtual AnimationState* CreateAnimationByCustomGetter(IAnimValGetter* getter, IAnimValSetter* setter,
                                                          double speed) = 0;
    virtual AnimationState* CreateAnimationByKeyFrameDataWithName(const std::string& name, AnimDataType type,
                                                                  bool loop, bool spline,
                                                                  const std::vector<AnimValue>& keyframes,
                                                                  IAnimValSetter* setter, double speed) = 0;
    virtual AnimationState* CreateAnimationByKeyFrameData(AnimDataType type, bool loop, bool spline,
                                                          const std::vector<AnimValue>& keyframes,
                                                          IAnimValSetter* setter, double speed) = 0;
    // A new keyframe getter the caller owns.
    virtual KeyFrameAnimValGetter* CreateKeyFrameAnimValGetterOnFly(AnimDataType type, bool loop, bool spline,
                                                                    const std::vector<AnimValue>& keyframes) = 0;
    // Ends every animation and drops every template (deferred to the end of a running update).
    virtual void ClearAllInfo() = 0;
};

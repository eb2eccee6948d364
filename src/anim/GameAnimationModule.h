#pragma once
// The process-wide animation module: one manager of every running animation
// and keyframe template, advanced by its own frame clock when the scripts call
// ManualUpdate (normally once per frame). GL thread only.
#include <memory>

#include "anim/AnimInterfaces.h"
#include "anim/AnimationManager.h"

class TimerHolder;

class GameAnimationModule : public IAnimationModule {
public:
    static constexpr int kModuleKind = 9;

    // The module, created on first use.
    static GameAnimationModule* Instance();
    static GameAnimationModule* Create() { return Instance(); }
    // The module if it was created, else null (never creates one).
    static GameAnimationModule* Existing();
    // Destroys it (tests, teardown); the next Instance makes a fresh one.
    static void DestroyInstance();

    int GetModuleKind() const { return kModuleKind; }
    AnimationManager& GetManager() { return manager_; }

    // IModule: the module is ready from its creation; Update is ManualUpdate and
    // Stop clears everything.
    bool Init() override { return true; }
    bool Start() override { return true; }
    void Update() override { ManualUpdate(); }
    void Stop() override { ClearAllInfo(); }
    void Release() override { ClearAllInfo(); }
    void Free() override {}

    // Reads the module clock and advances every animation by its last elapsed time.
    void ManualUpdate() override;
    // Advances every animation by seconds, without the clock.
    void AdvanceBy(double seconds) { manager_.Update(seconds); }

    bool CreateKeyFrameAnimGetterAsTemplate(const std::string& name, AnimDataType type, bool loop, bool spline,
                                            const std::vector<AnimValue>& keyframes) override;
    AnimationState* CreateAnimationByTemplateGetterWithName(const std::string& name, const std::string& templateName,
                                                            IAnimValSetter* setter, double speed) override;
    AnimationState* CreateAnimationByTemplateGetter(const std::string& templateName, IAnimValSetter* setter,
                                                    double speed) override;
    AnimationState* CreateAnimationByCustomGetterWithName(const std::string& name, IAnimValGetter* getter,
                                                          IAnimValSetter* setter, double speed) override;
    AnimationState* CreateAnimationByCustomGetter(IAnimValGetter* getter, IAnimValSetter* setter,
                                                  double speed) override;
    AnimationState* CreateAnimationByKeyFrameDataWithName(const std::string& name, AnimDataType type, bool loop,
                                                          bool spline, const std::vector<AnimValue>& keyframes,
                                                          IAnimValSetter* setter, double speed) override;
    AnimationState* CreateAnimationByKeyFrameData(AnimDataType type, bool loop, bool spline,
                                                  const std::vector<AnimValue>& keyframes, IAnimValSetter* setter,
                                                  double speed) override;
    KeyFrameAnimValGetter* CreateKeyFrameAnimValGetterOnFly(AnimDataType type, bool loop, bool spline,
                                                            const std::vector<AnimValue>& keyframes) override;
    void ClearAllInfo() override { manager_.ClearAllInfo(); }

    ~GameAnimationModule() override;

private:
    GameAnimationModule();

    AnimationManager manager_;
    std::unique_ptr<TimerHolder> clock_;
};

/*
 * Builds getters, pairs them with setters and settles who frees what, leaving storage and stepping
 * to the manager. The shorter create calls pass an empty name to their named versions, and
 * keyframe data goes through the custom getter path, so ownership is decided in two places. The
 * manager frees nothing when it refuses, which is why those two places release the setter, and the
 * getter if it was handed over. A single instance is made on demand and lives until
 * DestroyInstance.
 */
#include "anim/GameAnimationModule.h"

#include "anim/AnimationState.h"
#include "anim/KeyFrameAnimValGetter.h"
#include "app/TimerHolder.h"

namespace {

GameAnimationModule* g_module = nullptr;

// Creation accepts a null setter, so the refusal paths need this check.
void FreeSetter(IAnimValSetter* setter) {
    if (setter) setter->Free();
}

}  // namespace

GameAnimationModule* GameAnimationModule::Instance() {
    if (!g_module) g_module = new GameAnimationModule();
    return g_module;
}

GameAnimationModule* GameAnimationModule::Existing() { return g_module; }

void GameAnimationModule::DestroyInstance() {
    // Deleting null does nothing, so this may be called before the module was ever created.
    delete g_module;
    g_module = nullptr;
}

GameAnimationModule::GameAnimationModule() : clock_(std::make_unique<TimerHolder>()) {}

// Defined here because the header only forward-declares TimerHolder, and unique_ptr needs the
// complete type to delete it.
GameAnimationModule::~GameAnimationModule() = default;

void GameAnimationModule::ManualUpdate() {
    clock_->Update();
    // The clock must be updated first, or the states would advance by the previous frame's time.
    // Dividing by 1000.0 keeps the fraction: 16 milliseconds become 0.016 seconds, where integer
    // division would give 0.
    manager_.Update(clock_->GetLastElapseTimeI() / 1000.0);
}

KeyFrameAnimValGetter* GameAnimationModule::CreateKeyFrameAnimValGetterOnFly(AnimDataType type, bool loop,
                                                                             bool spline,
                                                                             const std::vector<AnimValue>& keyframes) {
    auto* getter = new KeyFrameAnimValGetter(type, loop, spline);
    // AddKeyFrame sorts by time, so the input may come in any order.
    for (const AnimValue& keyframe : keyframes) getter->AddKeyFrame(keyframe);
    return getter;
}

bool GameAnimationModule::CreateKeyFrameAnimGetterAsTemplate(const std::string& name, AnimDataType type, bool loop,
                                                             bool spline, const std::vector<AnimValue>& keyframes) {
    // Tested before building, because AddTemplate does not free a getter it refuses and the new
    // one would leak.
    if (manager_.FindTemplate(name)) return false;
    return manager_.AddTemplate(name, CreateKeyFrameAnimValGetterOnFly(type, loop, spline, keyframes));
}

AnimationState* GameAnimationModule::CreateAnimationByTemplateGetterWithName(const std::string& name,
                                                                             const std::string& templateName,
                                                                             IAnimValSetter* setter, double speed) {
    IAnimValGetter* getter = manager_.FindTemplate(templateName);
    // The false leaves the getter with the manager: many states may share the template, and none
    // of them may free it. An unknown template name gives a null state, just as a refusal by the
    // manager does.
    AnimationState* state = getter ? manager_.CreateAnimationState(name, getter, false, setter, speed) : nullptr;
    if (!state) FreeSetter(setter);
    return state;
}

AnimationState* GameAnimationModule::CreateAnimationByTemplateGetter(const std::string& templateName,
                                                                     IAnimValSetter* setter, double speed) {
    return CreateAnimationByTemplateGetterWithName(std::string(), templateName, setter, speed);
}

AnimationState* GameAnimationModule::CreateAnimationByCustomGetterWithName(const std::string& name,
                                                                           IAnimValGetter* getter,
                                                                           IAnimValSetter* setter, double speed) {
    // The true hands the getter to the state, whose destructor frees it along with the setter.
    AnimationState* state = getter ? manager_.CreateAnimationState(name, getter, true, setter, speed) : nullptr;
    if (!state) {
        // A null state means nothing was taken over, so both parts are still held here. A null
        // getter also ends up in this branch, with just the setter to release.
        if (getter) getter->Free();
        FreeSetter(setter);
    }
    return state;
}

AnimationState* GameAnimationModule::CreateAnimationByCustomGetter(IAnimValGetter* getter, IAnimValSetter* setter,
                                                                   double speed) {
    return CreateAnimationByCustomGetterWithName(std::string(), getter, setter, speed);
}

AnimationState* GameAnimationModule::CreateAnimationByKeyFrameDataWithName(const std::string& name,
                                                                           AnimDataType type, bool loop, bool spline,
                                                                           const std::vector<AnimValue>& keyframes,
                                                                           IAnimValSetter* setter, double speed) {
    // Refused before anything is built while a setter runs (the common refusal).
    if (manager_.IsSetterRunning()) {
        FreeSetter(setter);
        return nullptr;
    }
    // A taken name is noticed only after the getter has been built; the custom getter path then
    // frees it together with the setter.
    return CreateAnimationByCustomGetterWithName(name, CreateKeyFrameAnimValGetterOnFly(type, loop, spline, keyframes),
                                                 setter, speed);
}

AnimationState* GameAnimationModule::CreateAnimationByKeyFrameData(AnimDataType type, bool loop, bool spline,
                                                                   const std::vector<AnimValue>& keyframes,
                                                                   IAnimValSetter* setter, double speed) {
    // The empty name makes the manager generate a unique one, which can be read back through the
    // state's GetName.
    return CreateAnimationByKeyFrameDataWithName(std::string(), type, loop, spline, keyframes, setter, speed);
}

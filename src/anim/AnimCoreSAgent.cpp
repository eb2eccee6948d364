/*
 * Wraps script handler numbers in heap-allocated setters and getters and passes them to the module
 * set through Init. The create calls build their wrappers before looking at module_, so the
 * handlers are released through Free even when there is no module. Once a module call is made, the
 * wrappers belong to the module, and a null state comes back to the script as false.
 */
#include "anim/AnimCoreSAgent.h"

#include "anim/AnimInterfaces.h"
#include "anim/LuaAnim.h"

namespace {

constexpr double kScriptSpeed = 1.0;

}  // namespace

bool AnimCoreSAgent::SaveKeyFrame(const std::string& name, const KeyFrameSet& set, bool loop, bool spline) {
    return module_ && module_->CreateKeyFrameAnimGetterAsTemplate(name, ADT_VECTOR4, loop, spline, set.KeyFrames());
}

bool AnimCoreSAgent::CreateKeyAnim(int setter, const KeyFrameSet& set, bool loop, bool spline, int endHandler) {
    auto* luaSetter = new LuaAnimSetter(setter, endHandler);
    if (!module_) {
        luaSetter->Free();
        return false;
    }
    // On refusal the module frees luaSetter itself, so a Free here on a null result would delete
    // it twice.
    return module_->CreateAnimationByKeyFrameData(ADT_VECTOR4, loop, spline, set.KeyFrames(), luaSetter,
                                                  kScriptSpeed) != nullptr;
}

bool AnimCoreSAgent::CreateKeyAnimFromSave(int setter, const std::string& name, int endHandler) {
    auto* luaSetter = new LuaAnimSetter(setter, endHandler);
    if (!module_) {
        luaSetter->Free();
        return false;
    }
    return module_->CreateAnimationByTemplateGetter(name, luaSetter, kScriptSpeed) != nullptr;
}

bool AnimCoreSAgent::CreateCustomAnim(int setter, int getter, bool loop, double period, int endHandler) {
    auto* luaSetter = new LuaAnimSetter(setter, endHandler);
    auto* luaGetter = new LuaAnimGetter(getter, loop, period);
    if (!module_) {
        luaSetter->Free();
        luaGetter->Free();
        return false;
    }
    return module_->CreateAnimationByCustomGetter(luaGetter, luaSetter, kScriptSpeed) != nullptr;
}

bool AnimCoreSAgent::CreateFastAnim(int setter, const FrameParam& from, const FrameParam& to, double duration,
                                    bool loop, bool spline, int endHandler) {
    // With from 0, to 10 and duration 2, an unlooped linear run delivers 5 at one second.
    return CreateKeyAnim(setter, KeyFrameSet(from, to, duration), loop, spline, endHandler);
}

void AnimCoreSAgent::Stop() {
    if (module_) module_->ClearAllInfo();
}

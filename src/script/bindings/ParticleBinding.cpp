// Particle systems and the particle data manager for scripts (engine module).
// Bad arguments give nil (false for a boolean call) and one level-3 line.
#include <cstring>

#include "app/scene/CCGameScene.h"
#include "diag/Log.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleDataManager.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

using System = CCMyParticleSystem;

int Refuse(const char* function) {
    CCLog(3, "%s: bad arguments", function);
    return 0;
}

int RefuseNil(lua_State* L, const char* function) {
    CCLog(3, "%s: bad arguments", function);
    lua_pushnil(L);
    return 1;
}

int RefuseFalse(lua_State* L, const char* function) {
    CCLog(3, "%s: bad arguments", function);
    lua_pushboolean(L, 0);
    return 1;
}

// The scene argument: a game scene, or nil; any other value is taken as nil.
CCGameScene* SceneArgument(lua_State* L, int index, const char* function) {
    if (lua_isnoneornil(L, index)) return nullptr;
    auto* scene = ToScriptObjectAs<CCGameScene>(L, index);
    if (!scene) CCLog(3, "%s: the scene argument is not a game scene; taken as nil", function);
    return scene;
}

System* Self(lua_State* L) { return ToScriptObjectAs<System>(L, 1); }

int w_ParticleWithFile(lua_State* L) {
    const int first = FirstArgument(L);
    const char* path = StringArgument(L, first);
    if (!path) return RefuseNil(L, "CCMyParticleSystem:ParticleWithFile");
    CCGameScene* scene = SceneArgument(L, first + 1, "CCMyParticleSystem:ParticleWithFile");
    PushScriptObject(L, System::ParticleWithFile(path, scene));
    return 1;
}

// Setters of one number and one boolean.
template <void (System::*Set)(float)>
int SetNumber(lua_State* L) {
    System* self = Self(L);
    if (!self || !IsNumberArgument(L, 2)) return Refuse("CCMyParticleSystem setter");
    (self->*Set)(float(lua_tonumber(L, 2)));
    return 0;
}

template <void (System::*Set)(bool)>
int SetFlag(lua_State* L) {
    System* self = Self(L);
    if (!self || !lua_isboolean(L, 2)) return Refuse("CCMyParticleSystem setter");
    (self->*Set)(lua_toboolean(L, 2) != 0);
    return 0;
}

template <float (System::*Get)() const>
int GetNumber(lua_State* L) {
    System* self = Self(L);
    if (!self) return RefuseNil(L, "CCMyParticleSystem getter");
    lua_pushnumber(L, (self->*Get)());
    return 1;
}

template <bool (System::*Get)() const>
int GetFlag(lua_State* L) {
    System* self = Self(L);
    if (!self) return RefuseFalse(L, "CCMyParticleSystem getter");
    lua_pushboolean(L, (self->*Get)());
    return 1;
}

int w_SetParticleSystemScale(lua_State* L) {
    System* self = Self(L);
    if (!self || !IsNumberArgument(L, 2) || !IsNumberArgument(L, 3) || !IsNumberArgument(L, 4))
        return Refuse("CCMyParticleSystem:SetParticleSystemScale");
    self->SetParticleSystemScale(float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)), float(lua_tonumber(L, 4)));
    return 0;
}

int w_SetPlayEndListener(lua_State* L) {
    System* self = Self(L);
    if (!self || !lua_isfunction(L, 2)) return Refuse("CCMyParticleSystem:SetPlayEndListener");
    self->SetPlayEndListener(ScriptRefFunction(L, 2));
    return 0;
}

int w_SetRenderGroupID(lua_State* L) {
    System* self = Self(L);
    if (!self || !IsNumberArgument(L, 2)) return Refuse("CCMyParticleSystem:SetRenderGroupID");
    self->SetRenderGroupID(IntArgument(L, 2, 60));
    return 0;
}

int w_AddToCustomCCNode(lua_State* L) {
    System* self = Self(L);
    if (!self) return Refuse("CCMyParticleSystem:AddToCustomCCNode");
    auto* node = ToScriptObjectAs<eng::Node>(L, 2);
    if (!node && !lua_isnoneornil(L, 2)) return Refuse("CCMyParticleSystem:AddToCustomCCNode");
    if (node == self) return Refuse("CCMyParticleSystem:AddToCustomCCNode");
    self->AddToCustomCCNode(node);
    return 0;
}

// --- CCParticleDataManager ---

CCParticleDataManager* Manager(lua_State* L) { return ToScriptObjectAs<CCParticleDataManager>(L, 1); }

int w_SharedParticleDataMgr(lua_State* L) {
    PushScriptObject(L, CCParticleDataManager::SharedParticleDataMgr());
    return 1;
}

int w_IsParticleTemplateExist(lua_State* L) {
    CCParticleDataManager* self = Manager(L);
    const char* name = StringArgument(L, 2);
    if (!self || !name) return RefuseFalse(L, "CCParticleDataManager:IsParticleTemplateExist");
    lua_pushboolean(L, self->IsParticleTemplateExist(name));
    return 1;
}

template <void (CCParticleDataManager::*Set)(const char*)>
int SetRoot(lua_State* L) {
    CCParticleDataManager* self = Manager(L);
    const char* path = StringArgument(L, 2);
    if (!self || !path) return Refuse("CCParticleDataManager root setter");
    (self->*Set)(path);
    return 0;
}

}  // namespace

void OpenParticleBinding(lua_State* L) {
    tolua_usertype(L, "CCMyParticleSystem");
    tolua_usertype(L, "CCParticleDataManager");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, "CCMyParticleSystem", "Node",
                  {{"ParticleWithFile", w_ParticleWithFile},
                   {"SetEnabled", SetFlag<&System::SetEnabled>},
                   {"IsCycle", GetFlag<&System::IsCycle>},
                   {"SetCycle", SetFlag<&System::SetCycleCustom>},
                   {"GetTimeOut", GetNumber<&System::GetTimeOut>},
                   {"SetTimeOut", SetNumber<&System::SetTimeOut>},
                   {"SetCycleTotalTime", SetNumber<&System::SetCycleTotalTime>},
                   {"GetCycleTotalTime", GetNumber<&System::GetCycleTotalTime>},
                   {"SetScaleSpeed", SetNumber<&System::SetScaleSpeed>},
                   {"GetScaleSpeed", GetNumber<&System::GetScaleSpeed>},
                   {"SetScaleTime", SetNumber<&System::SetScaleTime>},
                   {"GetScaleTime", GetNumber<&System::GetScaleTime>},
                   {"SetParticleSystemScale", w_SetParticleSystemScale},
                   {"SetStopEmitted", SetFlag<&System::SetStopEmitted>},
                   {"SetPlayEndListener", w_SetPlayEndListener},
                   {"SetLoopTime", SetNumber<&System::SetLoopTime>},
                   {"SetRenderGroupID", w_SetRenderGroupID},
                   {"SetZRotation", SetNumber<&System::SetZRotation>},
                   {"AddToCustomCCNode", w_AddToCustomCCNode},
                   {"SetForceDrawFromPs", SetFlag<&System::SetForceDrawFromPs>},
                   {"IsForceDrawFromPs", GetFlag<&System::IsForceDrawFromPs>}});
    RegisterClass(L, "CCParticleDataManager", "Ref",
                  {{"SharedParticleDataMgr", w_SharedParticleDataMgr},
                   {"IsParticleTemplateExist", w_IsParticleTemplateExist},
                   {"SetTextureRootPath", SetRoot<&CCParticleDataManager::SetTextureRootPath>},
                   {"SetMeshRootPath", SetRoot<&CCParticleDataManager::SetMeshRootPath>},
                   {"SetScriptRootPath", SetRoot<&CCParticleDataManager::SetScriptRootPath>}});
    tolua_endmodule(L);
}

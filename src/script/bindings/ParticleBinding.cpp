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

// The shared forms of the one-value setters and getters; function names the
// call in the level-3 line a bad argument gives.
int SetNumber(lua_State* L, void (System::*set)(float), const char* function) {
    System* self = Self(L);
    if (!self || !IsNumberArgument(L, 2)) return Refuse(function);
    (self->*set)(float(lua_tonumber(L, 2)));
    return 0;
}

int SetFlag(lua_State* L, void (System::*set)(bool), const char* function) {
    System* self = Self(L);
    if (!self || !lua_isboolean(L, 2)) return Refuse(function);
    (self->*set)(lua_toboolean(L, 2) != 0);
    return 0;
}

int GetNumber(lua_State* L, float (System::*get)() const, const char* function) {
    System* self = Self(L);
    if (!self) return RefuseNil(L, function);
    lua_pushnumber(L, (self->*get)());
    return 1;
}

int GetFlag(lua_State* L, bool (System::*get)() const, const char* function) {
    System* self = Self(L);
    if (!self) return RefuseFalse(L, function);
    lua_pushboolean(L, (self->*get)());
    return 1;
}

int w_SetEnabled(lua_State* L) { return SetFlag(L, &System::SetEnabled, "CCMyParticleSystem:SetEnabled"); }
int w_IsCycle(lua_State* L) { return GetFlag(L, &System::IsCycle, "CCMyParticleSystem:IsCycle"); }
int w_SetCycle(lua_State* L) { return SetFlag(L, &System::SetCycleCustom, "CCMyParticleSystem:SetCycle"); }
int w_GetTimeOut(lua_State* L) { return GetNumber(L, &System::GetTimeOut, "CCMyParticleSystem:GetTimeOut"); }
int w_SetTimeOut(lua_State* L) { return SetNumber(L, &System::SetTimeOut, "CCMyParticleSystem:SetTimeOut"); }
int w_SetCycleTotalTime(lua_State* L) {
    return SetNumber(L, &System::SetCycleTotalTime, "CCMyParticleSystem:SetCycleTotalTime");
}
int w_GetCycleTotalTime(lua_State* L) {
    return GetNumber(L, &System::GetCycleTotalTime, "CCMyParticleSystem:GetCycleTotalTime");
}
int w_SetScaleSpeed(lua_State* L) { return SetNumber(L, &System::SetScaleSpeed, "CCMyParticleSystem:SetScaleSpeed"); }
int w_GetScaleSpeed(lua_State* L) { return GetNumber(L, &System::GetScaleSpeed, "CCMyParticleSystem:GetScaleSpeed"); }
int w_SetScaleTime(lua_State* L) { return SetNumber(L, &System::SetScaleTime, "CCMyParticleSystem:SetScaleTime"); }
int w_GetScaleTime(lua_State* L) { return GetNumber(L, &System::GetScaleTime, "CCMyParticleSystem:GetScaleTime"); }
int w_SetStopEmitted(lua_State* L) { return SetFlag(L, &System::SetStopEmitted, "CCMyParticleSystem:SetStopEmitted"); }
int w_SetLoopTime(lua_State* L) { return SetNumber(L, &System::SetLoopTime, "CCMyParticleSystem:SetLoopTime"); }
int w_SetZRotation(lua_State* L) { return SetNumber(L, &System::SetZRotation, "CCMyParticleSystem:SetZRotation"); }
int w_SetForceDrawFromPs(lua_State* L) {
    return SetFlag(L, &System::SetForceDrawFromPs, "CCMyParticleSystem:SetForceDrawFromPs");
}
int w_IsForceDrawFromPs(lua_State* L) {
    return GetFlag(L, &System::IsForceDrawFromPs, "CCMyParticleSystem:IsForceDrawFromPs");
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

int SetRoot(lua_State* L, void (CCParticleDataManager::*set)(const char*), const char* function) {
    CCParticleDataManager* self = Manager(L);
    const char* path = StringArgument(L, 2);
    if (!self || !path) return Refuse(function);
    (self->*set)(path);
    return 0;
}

int w_SetTextureRootPath(lua_State* L) {
    return SetRoot(L, &CCParticleDataManager::SetTextureRootPath, "CCParticleDataManager:SetTextureRootPath");
}
int w_SetMeshRootPath(lua_State* L) {
    return SetRoot(L, &CCParticleDataManager::SetMeshRootPath, "CCParticleDataManager:SetMeshRootPath");
}
int w_SetScriptRootPath(lua_State* L) {
    return SetRoot(L, &CCParticleDataManager::SetScriptRootPath, "CCParticleDataManager:SetScriptRootPath");
}

}  // namespace

void OpenParticleBinding(lua_State* L) {
    tolua_usertype(L, "CCMyParticleSystem");
    tolua_usertype(L, "CCParticleDataManager");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, "CCMyParticleSystem", "Node",
                  {{"ParticleWithFile", w_ParticleWithFile},
                   {"SetEnabled", w_SetEnabled},
                   {"IsCycle", w_IsCycle},
                   {"SetCycle", w_SetCycle},
                   {"GetTimeOut", w_GetTimeOut},
                   {"SetTimeOut", w_SetTimeOut},
                   {"SetCycleTotalTime", w_SetCycleTotalTime},
                   {"GetCycleTotalTime", w_GetCycleTotalTime},
                   {"SetScaleSpeed", w_SetScaleSpeed},
                   {"GetScaleSpeed", w_GetScaleSpeed},
                   {"SetScaleTime", w_SetScaleTime},
                   {"GetScaleTime", w_GetScaleTime},
                   {"SetParticleSystemScale", w_SetParticleSystemScale},
                   {"SetStopEmitted", w_SetStopEmitted},
                   {"SetPlayEndListener", w_SetPlayEndListener},
                   {"SetLoopTime", w_SetLoopTime},
                   {"SetRenderGroupID", w_SetRenderGroupID},
                   {"SetZRotation", w_SetZRotation},
                   {"AddToCustomCCNode", w_AddToCustomCCNode},
                   {"SetForceDrawFromPs", w_SetForceDrawFromPs},
                   {"IsForceDrawFromPs", w_IsForceDrawFromPs}});
    RegisterClass(L, "CCParticleDataManager", "Ref",
                  {{"SharedParticleDataMgr", w_SharedParticleDataMgr},
                   {"IsParticleTemplateExist", w_IsParticleTemplateExist},
                   {"SetTextureRootPath", w_SetTextureRootPath},
                   {"SetMeshRootPath", w_SetMeshRootPath},
                   {"SetScriptRootPath", w_SetScriptRootPath}});
    tolua_endmodule(L);
}

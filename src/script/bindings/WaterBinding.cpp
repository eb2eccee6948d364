// CCWaterEffectManager for scripts: the scene comes first where the manager
// takes one; results are booleans, numbers or nothing.
#include "eng/Node.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "world/BlendedWaterQuarter.h"
#include "world/CCWaterEffect.h"

namespace {

// The live manager behind the handle at index 1.
CCWaterEffectManager* Manager(lua_State* L) {
    // The handle is checked by type name and then by address: it counts only while it points at
    // the manager that Existing returns. The pointer is compared here, not read through, so a
    // handle kept after that manager is gone gives null.
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "CCWaterEffectManager", 0, &error)) return nullptr;
    auto* manager = static_cast<CCWaterEffectManager*>(tolua_tousertype(L, 1, nullptr));
    return manager && manager == CCWaterEffectManager::Existing() ? manager : nullptr;
}

// The manager, the scene at 2 and the name at 3; false when any is missing.
bool SceneAndName(lua_State* L, CCWaterEffectManager** manager, eng::Scene** scene, const char** name) {
    *manager = Manager(L);
    *scene = ToScriptObjectAs<eng::Scene>(L, 2);
    *name = StringArgument(L, 3);
    // All three outputs are written before this test, null where something is missing, so callers
    // may pass uninitialised variables but must use them only on true.
    return *manager && *scene && *name;
}

int w_Shared(lua_State* L) {
    // Pushed under the type name that Manager checks. No argument is read, so a call with a dot or
    // a colon does the same.
    tolua_pushusertype(L, CCWaterEffectManager::SharedWaterEffectMgr(), "CCWaterEffectManager");
    return 1;
}

int w_InitWaterPath(lua_State* L) {
    CCWaterEffectManager* m = Manager(L);
    const char* dir = StringArgument(L, 2);
    const char* mask = StringArgument(L, 3);
    // The two strings are at 2 and 3, the two numbers at 4 and 5. A bad call ends silently here,
    // before the manager is changed.
    if (!m || !dir || !mask || !NumbersAt(L, 4, 2)) return 0;
    m->InitWaterPath(dir, mask, IntArgument(L, 4, 64), IntArgument(L, 5, 64));
    // Script-made water shows through its mask atlas.
    InstallBlendedWaterQuarters(m);
    return 0;
}

int w_UpdateSenceInfo(lua_State* L) {
    CCWaterEffectManager* m = Manager(L);
    if (m && NumbersAt(L, 2, 2)) m->UpdateSenceInfo(IntArgument(L, 2, 0), IntArgument(L, 3, 0));
    return 0;
}

int w_CreateWaterEffect(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    if (!SceneAndName(L, &m, &scene, &name) || !IsNumberArgument(L, 4)) return 0;
    // The script learns only whether an effect came back; later calls find it by scene and name
    // again. False means the manager returned none, while no value means a dead handle or a bad
    // argument.
    lua_pushboolean(L, m->CreateWaterEffect(scene, name, static_cast<float>(lua_tonumber(L, 4))) != nullptr);
    return 1;
}

int w_IsExistWaterEffect(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    if (!SceneAndName(L, &m, &scene, &name)) return 0;
    lua_pushboolean(L, m->IsExistWaterEffect(scene, name));
    return 1;
}

int w_SetWaterSpeedRadio(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    if (SceneAndName(L, &m, &scene, &name) && IsNumberArgument(L, 4))
        m->SetWaterSpeedRadio(scene, name, static_cast<float>(lua_tonumber(L, 4)));
    return 0;
}

int w_GetWaterSpeedRatio(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    // The existence test comes first, so an unknown effect gives no value instead of a number a
    // script could mistake for its speed.
    if (!SceneAndName(L, &m, &scene, &name) || !m->IsExistWaterEffect(scene, name)) return 0;
    lua_pushnumber(L, m->GetWaterSpeedRatio(scene, name));
    return 1;
}

int w_ResetWaterAlpha(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    if (SceneAndName(L, &m, &scene, &name) && IsNumberArgument(L, 4))
        m->ResetWaterAlpha(scene, name, static_cast<float>(lua_tonumber(L, 4)));
    return 0;
}

// One body for manager calls that take a cell and return a boolean. Op is fixed at compile time,
// so each use is a plain function that Lua can register, with no stored state. The cell's two
// integers are at 4 and 5, after the scene and the name.
template <bool (CCWaterEffectManager::*Op)(eng::Scene*, const std::string&, int, int)>
int CellOp(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    if (!SceneAndName(L, &m, &scene, &name) || !NumbersAt(L, 4, 2)) return 0;
    lua_pushboolean(L, (m->*Op)(scene, name, IntArgument(L, 4, 0), IntArgument(L, 5, 0)));
    return 1;
}

int w_IsExistWaterElement(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    if (!SceneAndName(L, &m, &scene, &name) || !NumbersAt(L, 4, 2)) return 0;
    lua_pushboolean(L, m->IsExistWaterElement(scene, name, IntArgument(L, 4, 0), IntArgument(L, 5, 0)));
    return 1;
}

int w_GetElementMask(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    if (!SceneAndName(L, &m, &scene, &name) || !NumbersAt(L, 4, 2)) return 0;
    const CCWaterEffect* effect = m->GetWaterEffect(scene, name);
    // Either lookup may give null, and both end in no value, which keeps a missing cell apart from
    // one whose mask is 0.
    const UnitElement* cell = effect ? effect->GetElement(IntArgument(L, 4, 0), IntArgument(L, 5, 0)) : nullptr;
    if (!cell) return 0;
    lua_pushinteger(L, cell->mask);
    return 1;
}

int w_DelWaterEffect(lua_State* L) {
    CCWaterEffectManager* m;
    eng::Scene* scene;
    const char* name;
    if (SceneAndName(L, &m, &scene, &name)) m->DelWaterEffect(scene, name);
    return 0;
}

int w_DelSceneWaterEffect(lua_State* L) {
    // Needs no name, so SceneAndName, which fails without one, is not used.
    CCWaterEffectManager* m = Manager(L);
    auto* scene = ToScriptObjectAs<eng::Scene>(L, 2);
    if (m && scene) m->DelSceneWaterEffect(scene);
    return 0;
}

int w_Clear(lua_State* L) {
    if (CCWaterEffectManager* m = Manager(L)) m->Clear();
    return 0;
}

int w_GetMaskUV(lua_State* L) {
    CCWaterEffectManager* m = Manager(L);
    if (!m || !NumbersAt(L, 2, 4)) return 0;
    // Any nonzero integer counts as a set bit: (7, 0, -1, 0) becomes (1, 0, 1, 0). Booleans are
    // refused above because the four arguments must be numbers.
    const auto bit = [L](int index) { return IntArgument(L, index, 0) != 0 ? 1 : 0; };
    const WaterMaskUV uv = m->GetMaskUV(bit(2), bit(3), bit(4), bit(5));
    // Scripts receive u0, v0, u1, v1 in this order, and the count returned must match the values
    // pushed.
    for (float v : {uv.u0, uv.v0, uv.u1, uv.v1}) lua_pushnumber(L, v);
    return 4;
}

}  // namespace

void OpenWaterBinding(lua_State* L) {
    // These names are what scripts call, spelling included: SetWaterSpeedRadio and
    // GetWaterSpeedRatio differ, and changing either breaks scripts that use it. The CellOp
    // entries need methods of exactly the signature the template takes.
    OpenSingleClassModule(L, "CCWaterEffectManager", "",
                          {{"SharedWaterEffectMgr", w_Shared},
                           {"InitWaterPath", w_InitWaterPath},
                           {"UpdateSenceInfo", w_UpdateSenceInfo},
                           {"CreateWaterEffect", w_CreateWaterEffect},
                           {"IsExistWaterEffect", w_IsExistWaterEffect},
                           {"SetWaterSpeedRadio", w_SetWaterSpeedRadio},
                           {"GetWaterSpeedRatio", w_GetWaterSpeedRatio},
                           {"ResetWaterAlpha", w_ResetWaterAlpha},
                           {"AddWaterElement", CellOp<&CCWaterEffectManager::AddWaterElement>},
                           {"DelWaterElement", CellOp<&CCWaterEffectManager::DelWaterElement>},
                           {"IsExistWaterElement", w_IsExistWaterElement},
                           {"GetElementMask", w_GetElementMask},
                           {"DelWaterEffect", w_DelWaterEffect},
                           {"DelSceneWaterEffect", w_DelSceneWaterEffect},
                           {"Clear", w_Clear},
                           {"GetMaskUV", w_GetMaskUV}});
}

// "CCMapInstance" for scripts, and the script-side receivers of its events:
// area-of-interest handlers, the load handler and the ensure handlers. Points
// cross as two numbers; class functions work with "." and ":".
#include <vector>

#include "app/scene/CCGameScene.h"
#include "eng/FrameDriver.h"
#include "eng/Scheduler.h"
#include "script/ScriptHost.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "world/CCMapInstance.h"

namespace {

// Lets scripts drive a map instance and turns the map's C++ events into Lua calls. Script
// functions are kept as integer handler ids inside small receiver objects, which the map gets as
// callback interfaces. Each event goes through CallHandler, and each receiver drops its ids in
// Free before deleting itself. The script host is looked up anew for every event and release, and
// a missing or closed host counts as none, so events arriving during shutdown do not touch a dead
// Lua state. The remaining wrappers check their arguments, call one map method and return no value
// when a check fails.
ScriptHost* LiveHost() {
    ScriptHost* host = ScriptHost::Existing();
    return host && !host->IsClosed() ? host : nullptr;
}

// Calls handler (0: none) under label with the arguments of format.
template <class... Args>
void CallHandler(int handler, const char* label, const char* format, Args... args) {
    ScriptHost* host = LiveHost();
    // Events without a script function carry handler 0 and end here, so receivers can forward
    // every event without testing their ids.
    if (!handler || !host) return;
    lua_State* L = host->GetState();
    // The stack height is saved so that whatever the call leaves behind, or a failed pushFunction,
    // can be cleared below. Events may arrive while other Lua code is using the stack, which must
    // be left as it was.
    const int top = lua_gettop(L);
    // The format has one letter per argument and must match their types and order: ii stands for
    // two ints, dddii for three doubles followed by two ints.
    if (host->pushFunction(handler)) host->CallFunctionInStackTop(label, format, args...);
    lua_settop(L, top);
}

// Drops the registry reference behind a handler. An id of 0 is skipped, and so is any id once the
// host is closed.
void ReleaseHandler(int handler) {
    if (ScriptHost* host = LiveHost(); host && handler) host->removeScriptHandler(handler);
}

// A function at index as a handler; 0 for anything else.
int HandlerAt(lua_State* L, int index) {
    // Each call with a function makes a reference that lasts until it is removed, so the id should
    // go straight to a receiver whose Free releases it.
    return lua_isfunction(L, index) ? ScriptRefFunction(L, index) : 0;
}

// Forwards the four area-of-interest events to up to four script functions, any of which may be
// missing. It lives on the heap and ends only through Free.
class LuaTerrianObjectAOICallBack final : public ITerrianObjectAOICallBack {
public:
    LuaTerrianObjectAOICallBack(int enter, int leave, int zoneEnter, int zoneLeave)
        : enter_(enter), leave_(leave), zoneEnter_(zoneEnter), zoneLeave_(zoneLeave) {}
    void ObjectEnterAOI(int a, int b) override { CallHandler(enter_, "SceneObjectEnterAOI", "ii", a, b); }
    void ObjectLeaveAOI(int a, int b) override { CallHandler(leave_, "SceneObjectLeaveAOI", "ii", a, b); }
    void MainRoleEnterZone(int a, int b) override { CallHandler(zoneEnter_, "LuaTerrianObjectAOICallBack", "ii", a, b); }
    void MainRoleLeaveZone(int a, int b) override { CallHandler(zoneLeave_, "LuaTerrianObjectAOICallBack", "ii", a, b); }
    void Free() override {
        // All four ids are released, and ReleaseHandler skips the zeros. The release has to come
        // before delete this, because the members are gone afterwards.
        for (int handler : {enter_, leave_, zoneEnter_, zoneLeave_}) ReleaseHandler(handler);
        delete this;
    }

private:
    // The private destructor makes a stack object or an outside delete a compile error, which
    // leaves Free as the only way out and ensures the ids are released.
    ~LuaTerrianObjectAOICallBack() = default;
    int enter_, leave_, zoneEnter_, zoneLeave_;
};

// Carries the single function to call when the terrain has loaded. It follows the same ownership
// rule as the area-of-interest receiver: whoever holds it ends it with Free.
class ScriptTerrianLoadCallBack final : public ITerrianLoadCallBack {
public:
    explicit ScriptTerrianLoadCallBack(int handler) : handler_(handler) {}
    void LoadTerrianFinish() override { CallHandler(handler_, "ScriptTerrianLoadCallBack", ""); }
    void Free() override {
        ReleaseHandler(handler_);
        delete this;
    }

private:
    ~ScriptTerrianLoadCallBack() = default;
    int handler_;
};

// Holds two independent functions, one for progress and one for the final result, and either may
// be 0. Both are released together in Free, not after the finished event.
class ScriptEnsureListner final : public IMapEnsureListner {
public:
    ScriptEnsureListner(int ensured, int progress) : ensured_(ensured), progress_(progress) {}
    void EnsureProgress(double rate, double mibDone, double mibTotal, int filesDone, int filesTotal) override {
        CallHandler(progress_, "SceneInfoLoadProcessCallBack", "dddii", rate, mibDone, mibTotal, filesDone, filesTotal);
    }
    // The bool is passed as an int, 1 or 0, and the format letter b marks it as a boolean for the
    // script.
    void EnsureFinished(bool ok) override { CallHandler(ensured_, "SceneInfoLoadCallBack", "b", ok ? 1 : 0); }
    void Free() override {
        ReleaseHandler(ensured_);
        ReleaseHandler(progress_);
        delete this;
    }

private:
    ~ScriptEnsureListner() = default;
    int ensured_, progress_;
};

CCMapInstance* Self(lua_State* L) {
    return ToScriptObjectAs<CCMapInstance>(L, 1);
}

// The frame driver's scheduler behind a handle.
eng::Scheduler* SchedulerAt(lua_State* L, int index) {
    tolua_Error error;
    if (!tolua_isusertype(L, index, "Scheduler", 0, &error)) return nullptr;
    auto* scheduler = static_cast<eng::Scheduler*>(tolua_tousertype(L, index, nullptr));
    eng::FrameDriver* driver = eng::FrameDriver::existing();
    // The handle may be older than the current driver, so its pointer is only compared, not
    // dereferenced. Any scheduler other than the live driver's gives null, as does a missing
    // driver.
    return driver && scheduler == driver->getScheduler() ? scheduler : nullptr;
}

int w_create(lua_State* L) {
    // With a colon call the class table takes slot 1, so the scene is in slot 2 and the scheduler
    // in slot 3; with a dot call they are in slots 1 and 2.
    const int first = FirstArgument(L);
    auto* scene = ToScriptObjectAs<CCGameScene>(L, first);
    eng::Scheduler* scheduler = SchedulerAt(L, first + 1);
    // Both objects are required, so no map is created without a scene and a live scheduler.
    if (!scene || !scheduler) return 0;
    PushScriptObject(L, CCMapInstance::create(scene, scheduler));
    return 1;
}

int w_setScheduler(lua_State* L) {
    CCMapInstance* self = Self(L);
    eng::Scheduler* scheduler = SchedulerAt(L, 2);
    // A stale or foreign scheduler is ignored, and the map keeps the one it has.
    if (self && scheduler) self->setScheduler(scheduler);
    return 0;
}

int w_unscheduleAllSelectors(lua_State* L) {
    if (CCMapInstance* self = Self(L)) self->unscheduleAllSelectors();
    return 0;
}

int w_SetMainRolePos(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (self && NumbersAt(L, 2, 2)) self->SetMainRolePos(FloatAt(L, 2), FloatAt(L, 3));
    return 0;
}

// Builds one Lua function per setter from the member pointer, so the setters in the table below
// need no wrapper of their own. A non-numeric argument leaves the map unchanged.
template <void (CCMapInstance::*Set)(int)>
int SetInt(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (self && IsNumberArgument(L, 2)) (self->*Set)(IntArgument(L, 2, 0));
    return 0;
}

template <int (CCMapInstance::*Get)() const>
int GetInt(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self) return 0;
    lua_pushinteger(L, (self->*Get)());
    return 1;
}

// The getter returns a reference, and lua_pushlstring copies the text, so the script's string
// stays valid when the map later changes its own.
template <const std::string& (CCMapInstance::*Get)() const>
int GetString(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self) return 0;
    const std::string& text = (self->*Get)();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int w_SetUseZoneInfo(lua_State* L) {
    if (CCMapInstance* self = Self(L)) self->SetUseZoneInfo(lua_toboolean(L, 2) != 0);
    return 0;
}

int w_DelTile(lua_State* L) {
    CCMapInstance* self = Self(L);
    const char* name = StringArgument(L, 2);
    // A bad call returns no value, while a tile that was not deleted returns false, so scripts can
    // tell the two apart with a nil test.
    if (!self || !name) return 0;
    lua_pushboolean(L, self->DelTile(name));
    return 1;
}

int w_ClearAllTile(lua_State* L) {
    if (CCMapInstance* self = Self(L)) self->ClearAllTile();
    return 0;
}

int w_CancelAsyncLoad(lua_State* L) {
    if (CCMapInstance* self = Self(L)) self->CancelAsyncLoad();
    return 0;
}

// Logic cells are truncated to integers.
int w_GetZoneInfo(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self || !NumbersAt(L, 2, 2)) return 0;
    lua_pushinteger(L, self->GetZoneInfo(IntArgument(L, 2, 0), IntArgument(L, 3, 0)));
    return 1;
}

// Shared by IsBlock, IsSafeArea and IsShadowArea. It takes the cell as two integers and returns a
// boolean, or no value if a coordinate is missing.
template <bool (CCMapInstance::*Test)(int, int) const>
int TestCell(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self || !NumbersAt(L, 2, 2)) return 0;
    lua_pushboolean(L, (self->*Test)(IntArgument(L, 2, 0), IntArgument(L, 3, 0)));
    return 1;
}

// Creates a record from six numbers: two integers in slots 2 and 3, then four floats in slots 4 to
// 7. Kind is fixed at compile time, 1 for CreateObjectInfo and 2 for CreateZoneInfo, so scripts
// cannot choose another value.
template <int Kind>
int CreateRecord(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self || !NumbersAt(L, 2, 6)) return 0;
    const uint32_t id = self->CreateObjectInfo(IntArgument(L, 2, 0), IntArgument(L, 3, 0), FloatAt(L, 4), FloatAt(L, 5),
                                               FloatAt(L, 6), FloatAt(L, 7), Kind);
    // Pushed as a number because a uint32_t can exceed a signed int: 4294967295 still fits a
    // double exactly, and IdAt reads the same value back.
    lua_pushnumber(L, id);
    return 1;
}

// Reads back an id made by CreateRecord. Its callers test for a number first, so the invalid id is
// a fallback for a future caller that does not.
uint32_t IdAt(lua_State* L, int index) {
    return IsNumberArgument(L, index) ? static_cast<uint32_t>(lua_tonumber(L, index)) : SweepAndPrune::kInvalidId;
}

int w_DelObjectInfo(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self || !IsNumberArgument(L, 2)) return 0;
    lua_pushboolean(L, self->DelObjectInfo(IdAt(L, 2)));
    return 1;
}

int w_IsObjectActive(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self || !IsNumberArgument(L, 2)) return 0;
    lua_pushboolean(L, self->IsObjectActive(IdAt(L, 2)));
    return 1;
}

int w_SceneObjectEnterAOI(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (self && IsNumberArgument(L, 2)) self->SceneObjectEnterAOI(IdAt(L, 2));
    return 0;
}

int w_SceneObjectLeaveAOI(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (self && IsNumberArgument(L, 2)) self->SceneObjectLeaveAOI(IdAt(L, 2));
    return 0;
}

int w_SetObjectAOICallback(lua_State* L) {
    CCMapInstance* self = Self(L);
    // This test must stay ahead of the allocation below: creating the receiver also makes registry
    // references, which nobody would release if there were no map to take it.
    if (!self) return 0;
    self->SetObjectAOICallback(
        new LuaTerrianObjectAOICallBack(HandlerAt(L, 2), HandlerAt(L, 3), HandlerAt(L, 4), HandlerAt(L, 5)));
    return 0;
}

int w_IsStraightLine(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self || !NumbersAt(L, 2, 4)) return 0;
    lua_pushboolean(L, self->IsStraightLine(FloatAt(L, 2), FloatAt(L, 3), FloatAt(L, 4), FloatAt(L, 5)));
    return 1;
}

int w_FindStraightEnd(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (!self || !NumbersAt(L, 2, 5)) return 0;
    // The end point comes back through these two variables. They start at 0, so the script gets
    // defined numbers even if the search writes nothing.
    float x = 0, y = 0;
    self->FindStraightEnd(FloatAt(L, 2), FloatAt(L, 3), FloatAt(L, 4), FloatAt(L, 5), FloatAt(L, 6), &x, &y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

int w_SetMiniMapInfo(lua_State* L) {
    CCMapInstance* self = Self(L);
    const char* res = StringArgument(L, 4);
    // The resource name in slot 4 is required along with both sizes; if any of the three is wrong,
    // none of them is applied.
    if (self && NumbersAt(L, 2, 2) && res) self->SetMiniMapInfo(IntArgument(L, 2, 0), IntArgument(L, 3, 0), res);
    return 0;
}

int w_SetSceneInfo(lua_State* L) {
    CCMapInstance* self = Self(L);
    if (self && NumbersAt(L, 2, 3)) self->SetSceneInfo(IntArgument(L, 2, 0), IntArgument(L, 3, 0), IntArgument(L, 4, 0));
    return 0;
}

int w_AsyncLoadTerrianFile(lua_State* L) {
    CCMapInstance* self = Self(L);
    const char* path = StringArgument(L, 2);
    // Checked before the receivers are built, for the same reason as in SetObjectAOICallback: an
    // early return after HandlerAt would leave references behind.
    if (!self || !path) return 0;
    // The load function is in slot 3, the finished function in slot 5 and the progress function in
    // slot 6; slot 4 is not read. Each may be nil, and the receivers are created regardless.
    self->AsyncLoadTerrianFile(path, new ScriptTerrianLoadCallBack(HandlerAt(L, 3)),
                               new ScriptEnsureListner(HandlerAt(L, 5), HandlerAt(L, 6)));
    return 0;
}

// {x1, y1, x2, y2, ...} from start to end; empty on failure.
int w_FindWay(lua_State* L) {
    CCMapInstance* self = Self(L);
    // Only the four cell coordinates in slots 2 to 5 are required. The float in slot 6 is optional
    // and falls back to the default of FloatAt.
    if (!self || !NumbersAt(L, 2, 4)) return 0;
    std::vector<AStar::Point> points;
    self->FindWay(IntArgument(L, 2, 0), IntArgument(L, 3, 0), IntArgument(L, 4, 0), IntArgument(L, 5, 0), points,
                  FloatAt(L, 6));
    // Each point takes two array entries, hence twice the size. The points (3, 4) and (5, 6) give
    // {3, 4, 5, 6}, so point n, counted from 1, is at 2n - 1 and 2n.
    lua_createtable(L, static_cast<int>(points.size() * 2), 0);
    int i = 0;
    for (const AStar::Point& p : points) {
        lua_pushinteger(L, p.x);
        // The index is raised before use, so the first entry lands at 1. The call pops the number,
        // which leaves the table on top for the next push.
        lua_rawseti(L, -2, ++i);
        lua_pushinteger(L, p.y);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int w_AddSceneResInfo(lua_State* L) {
    CCMapInstance* self = Self(L);
    const char* path = StringArgument(L, 2);
    if (self && path) self->AddSceneResInfo(path);
    return 0;
}

}  // namespace

// Registers the whole class in one call with Ref as its base. Entries that differ only in the map
// method they call are template instantiations; the others have a wrapper of their own. The names
// on the left are what scripts use, so changing one breaks the scripts that call it.
void OpenMapInstanceBinding(lua_State* L) {
    OpenSingleClassModule(
        L, "CCMapInstance", "Ref",
        {{"create", w_create},
         {"setScheduler", w_setScheduler},
         {"unscheduleAllSelectors", w_unscheduleAllSelectors},
         {"SetMainRolePos", w_SetMainRolePos},
         {"SetTileLogicWidth", SetInt<&CCMapInstance::SetTileLogicWidth>},
         {"SetTileLogicHeight", SetInt<&CCMapInstance::SetTileLogicHeight>},
         {"SetUseZoneInfo", w_SetUseZoneInfo},
         {"GetLogicTileWidth", GetInt<&CCMapInstance::GetLogicTileWidth>},
         {"GetLogicTileHeight", GetInt<&CCMapInstance::GetLogicTileHeight>},
         {"SetCurShowLevel", SetInt<&CCMapInstance::SetCurShowLevel>},
         {"SetParticalShowLevel", SetInt<&CCMapInstance::SetCurShowLevel>},
         {"DelTile", w_DelTile},
         {"ClearAllTile", w_ClearAllTile},
         {"CancelAsyncLoad", w_CancelAsyncLoad},
         {"GetZoneInfo", w_GetZoneInfo},
         {"CreateObjectInfo", CreateRecord<1>},
         {"CreateZoneInfo", CreateRecord<2>},
         {"DelObjectInfo", w_DelObjectInfo},
         {"IsObjectActive", w_IsObjectActive},
         {"SetObjectAOICallback", w_SetObjectAOICallback},
         {"GetSceneHeight", GetInt<&CCMapInstance::GetSceneHeight>},
         {"GetSceneWidth", GetInt<&CCMapInstance::GetSceneWidth>},
         {"GetTileSize", GetInt<&CCMapInstance::GetTileSize>},
         {"GetMiniMapWidth", GetInt<&CCMapInstance::GetMiniMapWidth>},
         {"GetMiniMapHeight", GetInt<&CCMapInstance::GetMiniMapHeight>},
         {"GetMiniMapRes", GetString<&CCMapInstance::GetMiniMapRes>},
         {"GetMiniMapBaseRes", GetString<&CCMapInstance::GetMiniMapBaseRes>},
         {"IsBlock", TestCell<&CCMapInstance::IsBlock>},
         {"IsSafeArea", TestCell<&CCMapInstance::IsSafeArea>},
         {"IsShadowArea", TestCell<&CCMapInstance::IsShadowArea>},
         {"IsStraightLine", w_IsStraightLine},
         {"FindStraightEnd", w_FindStraightEnd},
         {"SetMiniMapInfo", w_SetMiniMapInfo},
         {"SetSceneInfo", w_SetSceneInfo},
         {"SceneObjectEnterAOI", w_SceneObjectEnterAOI},
         {"SceneObjectLeaveAOI", w_SceneObjectLeaveAOI},
         {"AsyncLoadTerrianFile", w_AsyncLoadTerrianFile},
         {"FindWay", w_FindWay},
         {"AddSceneResInfo", w_AddSceneResInfo}});
}

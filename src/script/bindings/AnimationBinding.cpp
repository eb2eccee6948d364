// The animation module: AnimValue, FrameParam, KeyFrameSet, AnimCoreSAgent and
// GameAnimationModule with the ADT_* and AIM_* constants. Setters, getters and
// end handlers are script functions; a create call with a setter that is not a
// function returns false.
#include "anim/AnimCoreSAgent.h"
#include "anim/GameAnimationModule.h"
#include "script/KmMath.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// Checks the tolua type before casting, because the cast itself verifies nothing. A mismatch gives
// null instead of a script error, so callers must test the result before using it.
template <class T>
T* Object(lua_State* L, int index, const char* type) {
    tolua_Error error;
    if (!tolua_isusertype(L, index, type, 0, &error)) return nullptr;
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

// Value objects the script owns: deleted by the collector or by delete, and
// forgotten by tolua's per-pointer cache either way, so a later object at the
// same address gets a userdata of its own.
template <class T>
int Collect(lua_State* L) {
    // The pointer is read before the userdata is forgotten, so the delete does not depend on what
    // forgetting leaves behind. There is no type check here: T has to be the type of the class
    // this collector is registered for in BeginClass.
    void* object = tolua_tousertype(L, 1, nullptr);
    ForgetToluaUserdata(L, 1);
    delete static_cast<T*>(object);
    return 0;
}

// The script's explicit delete. Unlike Collect it can be called with any argument, so it goes
// through Object and does nothing when index 1 is not of the given type.
template <class T>
int Delete(lua_State* L, const char* type) {
    T* self = Object<T>(L, 1, type);
    if (!self) return 0;
    ForgetToluaUserdata(L, 1);
    delete self;
    return 0;
}

// Pushes object as a userdata of the named type. With collected set, tolua's collector owns it and
// frees it through the class collector; otherwise it lives until something else deletes it, which
// for objects made by "new" is the script's own delete call.
template <class T>
void Push(lua_State* L, T* object, const char* type, bool collected) {
    tolua_pushusertype(L, object, type);
    // The userdata just pushed is at the top of the stack, which is the index tolua needs here.
    if (collected) tolua_register_gc(L, lua_gettop(L));
}

// --- AnimValue ---

constexpr const char* kAnimValue = "AnimValue";

// The AnimValue is taken from index 1, so scripts have to call these methods with a colon. Null
// means the argument was something else.
AnimValue* Value(lua_State* L) { return Object<AnimValue>(L, 1, kAnimValue); }

int w_Value_GetAsNumeric(lua_State* L) {
    AnimValue* self = Value(L);
    // A wrong self still yields the number 0 here, while the vector, quaternion and colour getters
    // return no value at all.
    lua_pushnumber(L, self ? self->c0 : 0);
    return 1;
}

int w_Value_GetAsVector2(lua_State* L) {
    AnimValue* self = Value(L);
    if (!self) return 0;
    // The script gets a new vector that the collector owns, so changing it does not change the
    // AnimValue. The double components are narrowed to float.
    Push(L, new km::Vec2{float(self->c0), float(self->c1)}, "kmVec2", true);
    return 1;
}

int w_Value_GetAsVector3(lua_State* L) {
    AnimValue* self = Value(L);
    if (!self) return 0;
    Push(L, new km::Vec3{float(self->c0), float(self->c1), float(self->c2)}, "kmVec3", true);
    return 1;
}

int w_Value_GetAsQuaternion(lua_State* L) {
    AnimValue* self = Value(L);
    if (!self) return 0;
    Push(L, new km::Quaternion{float(self->c0), float(self->c1), float(self->c2), float(self->c3)}, "kmQuaternion",
         true);
    return 1;
}

// {r, g, b, a} in single precision.
int w_Value_GetAsColor(lua_State* L) {
    AnimValue* self = Value(L);
    if (!self) return 0;
    lua_createtable(L, 0, 4);
    // The order of the names fixes the mapping: r is component 0 and a is component 3.
    // w_Value_SetAsColor uses the same order, so a table read here can be passed back there.
    const char* names[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        // The cast rounds to float before Lua widens the value again: a stored 0.1 reads back as
        // about 0.10000000149.
        lua_pushnumber(L, static_cast<float>(self->Get(i)));
        lua_setfield(L, -2, names[i]);
    }
    return 1;
}

// Components 0..count-1 from argument 2: a kmVec2 / kmVec3 / kmQuaternion, or
// plain numbers (a missing number keeps its component).
void SetComponents(lua_State* L, AnimValue* self, int count) {
    // The count picks the one object type that is accepted: 2 for kmVec2, 3 for kmVec3, otherwise
    // kmQuaternion. An object of another type falls through to the number loop, where it is not a
    // number and so leaves its component alone.
    if (count == 2) {
        if (auto* v = Object<km::Vec2>(L, 2, "kmVec2")) {
            self->c0 = v->x;
            self->c1 = v->y;
            return;
        }
    } else if (count == 3) {
        if (auto* v = Object<km::Vec3>(L, 2, "kmVec3")) {
            self->c0 = v->x;
            self->c1 = v->y;
            self->c2 = v->z;
            return;
        }
    } else if (auto* q = Object<km::Quaternion>(L, 2, "kmQuaternion")) {
        self->c0 = q->x;
        self->c1 = q->y;
        self->c2 = q->z;
        self->c3 = q->w;
        return;
    }
    // Component i is read from stack index 2 + i. SetAsVector3(1, nil, 3) therefore changes
    // components 0 and 2 and writes component 1 back with its own value.
    for (int i = 0; i < count; ++i) self->Set(i, NumberArgument(L, 2 + i, self->Get(i)));
}

int w_Value_SetAsNumeric(lua_State* L) {
    AnimValue* self = Value(L);
    // Only a real Lua number counts; a string such as "5" is ignored although lua_tonumber would
    // convert it.
    if (self && IsNumberArgument(L, 2)) self->c0 = lua_tonumber(L, 2);
    return 0;
}

// The count is a template parameter so that each instance has the plain lua_CFunction signature
// and can be registered directly.
template <int count>
int SetAsVector(lua_State* L) {
    if (AnimValue* self = Value(L)) SetComponents(L, self, count);
    return 0;
}

// A table {r, g, b, a} (missing fields keep their value) or four numbers.
int w_Value_SetAsColor(lua_State* L) {
    AnimValue* self = Value(L);
    if (!self) return 0;
    if (lua_istable(L, 2)) {
        const char* names[] = {"r", "g", "b", "a"};
        for (int i = 0; i < 4; ++i) {
            // lua_getfield pushes a value even for a missing field (nil), so the pop below must
            // run on each pass to keep the stack level.
            lua_getfield(L, 2, names[i]);
            if (IsNumberArgument(L, -1)) self->Set(i, lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        return 0;
    }
    for (int i = 0; i < 4; ++i) self->Set(i, NumberArgument(L, 2 + i, self->Get(i)));
    return 0;
}

int w_Value_Get(lua_State* L) {
    AnimValue* self = Value(L);
    // A missing or non-numeric index becomes -1 and is handed to AnimValue::Get like any other
    // index; no range check is made here.
    lua_pushnumber(L, self ? self->Get(IntArgument(L, 2, -1)) : 0);
    return 1;
}

int w_Value_Set(lua_State* L) {
    AnimValue* self = Value(L);
    // The new value at index 3 must be a number, otherwise nothing is written. A missing component
    // index becomes -1, as in w_Value_Get.
    if (self && IsNumberArgument(L, 3)) self->Set(IntArgument(L, 2, -1), lua_tonumber(L, 3));
    return 0;
}

// --- FrameParam ---

constexpr const char* kFrameParam = "FrameParam";

// Reads four consecutive arguments starting at first and puts 0 where one is missing or not a
// number, so FrameParam(5) becomes {5, 0, 0, 0}.
FrameParam ParamFrom(lua_State* L, int first) {
    return {NumberArgument(L, first, 0), NumberArgument(L, first + 1, 0), NumberArgument(L, first + 2, 0),
            NumberArgument(L, first + 3, 0)};
}

// The template flag decides who frees the object: the collector when true, the script through
// delete when false. FirstArgument skips the class table, so the dot and colon forms give the same
// values.
template <bool collected>
int NewParam(lua_State* L) {
    Push(L, new FrameParam(ParamFrom(L, FirstArgument(L))), kFrameParam, collected);
    return 1;
}

// The member pointer is a template argument, so one body serves val_0 to val_3 and each instance
// is still a plain function that tolua_variable can take.
template <double FrameParam::*Field>
int GetParamField(lua_State* L) {
    FrameParam* self = Object<FrameParam>(L, 1, kFrameParam);
    if (!self) return 0;
    lua_pushnumber(L, self->*Field);
    return 1;
}

template <double FrameParam::*Field>
int SetParamField(lua_State* L) {
    FrameParam* self = Object<FrameParam>(L, 1, kFrameParam);
    // tolua passes the object at index 1 and the assigned value at index 2. Assigning anything but
    // a number leaves the field unchanged.
    if (self && IsNumberArgument(L, 2)) self->*Field = lua_tonumber(L, 2);
    return 0;
}

// A number (component 0) or a FrameParam at index.
bool ParamArgument(lua_State* L, int index, FrameParam* out) {
    // A plain number such as 5 becomes {5, 0, 0, 0}. When neither form matches, the result is
    // false and out is left untouched, so callers must not use it then.
    if (IsNumberArgument(L, index)) {
        *out = FrameParam{lua_tonumber(L, index), 0, 0, 0};
        return true;
    }
    if (FrameParam* p = Object<FrameParam>(L, index, kFrameParam)) {
        *out = *p;
        return true;
    }
    return false;
}

// --- KeyFrameSet ---

constexpr const char* kKeyFrameSet = "KeyFrameSet";

// new(), new(start, end, duration) or new(fromParam, toParam, duration).
template <bool collected>
int NewSet(lua_State* L) {
    // The argument positions shift with the call form: for KeyFrameSet.new(0, 100, 2) first is 1
    // and the duration is at 3, for KeyFrameSet:new(0, 100, 2) it is at 4.
    const int first = FirstArgument(L);
    KeyFrameSet* set = nullptr;
    FrameParam from, to;
    // Start and end are checked separately, so a number and a FrameParam may be mixed. If any of
    // the three does not fit, the script gets an empty set, not an error or nil.
    if (IsNumberArgument(L, first + 2) && ParamArgument(L, first, &from) && ParamArgument(L, first + 1, &to)) {
        set = new KeyFrameSet(from, to, lua_tonumber(L, first + 2));
    } else {
        set = new KeyFrameSet();
    }
    Push(L, set, kKeyFrameSet, collected);
    return 1;
}

// AddTimeValue(time, c0, c1, c2, c3), (time, c0) or (time, param).
int w_Set_AddTimeValue(lua_State* L) {
    KeyFrameSet* self = Object<KeyFrameSet>(L, 1, kKeyFrameSet);
    // Without a numeric time nothing is added. Missing components, by contrast, become 0 below, so
    // AddTimeValue(1, 5) adds 5, 0, 0, 0 at time 1.
    if (!self || !IsNumberArgument(L, 2)) return 0;
    const double time = lua_tonumber(L, 2);
    if (FrameParam* p = Object<FrameParam>(L, 3, kFrameParam)) {
        self->AddTimeValue(time, *p);
        return 0;
    }
    self->AddTimeValue(time, NumberArgument(L, 3, 0), NumberArgument(L, 4, 0), NumberArgument(L, 5, 0),
                       NumberArgument(L, 6, 0));
    return 0;
}

// --- GameAnimationModule ---

constexpr const char* kModule = "GameAnimationModule";

int w_Module_Instance(lua_State* L) {
    // Pushed without registering it for collection, so a script losing its handle does not destroy
    // the module.
    tolua_pushusertype(L, GameAnimationModule::Instance(), kModule);
    return 1;
}

// The module behind a handle, if it is still the live one.
GameAnimationModule* ModuleArgument(lua_State* L, int index) {
    auto* module = Object<GameAnimationModule>(L, index, kModule);
    // The handle's pointer is only compared, never followed, so a handle kept after the module is
    // gone can be tested here and gives null.
    return module && module == GameAnimationModule::Existing() ? module : nullptr;
}

int w_Module_ManualUpdate(lua_State* L) {
    if (GameAnimationModule* module = ModuleArgument(L, 1)) module->ManualUpdate();
    return 0;
}

// --- AnimCoreSAgent ---

constexpr const char* kAgent = "AnimCoreSAgent";

// The agent at index 1; one whose module is gone is unbound first.
AnimCoreSAgent* Agent(lua_State* L) {
    auto* agent = Object<AnimCoreSAgent>(L, 1, kAgent);
    // Scripts may keep an agent longer than its module. Dropping the old pointer here, before a
    // method uses the agent, keeps that method from reaching a module that no longer exists.
    if (agent && agent->GetModule() && agent->GetModule() != GameAnimationModule::Existing()) agent->Init(nullptr);
    return agent;
}

template <bool collected>
int NewAgent(lua_State* L) {
    Push(L, new AnimCoreSAgent(), kAgent, collected);
    return 1;
}

int w_Agent_Init(lua_State* L) {
    // A missing, wrong or outdated module argument arrives as null, which is the same
    // Init(nullptr) call that Agent uses to unbind.
    if (AnimCoreSAgent* self = Agent(L)) self->Init(ModuleArgument(L, 2));
    return 0;
}

// The function at index as a handler (0 for anything else).
int Handler(lua_State* L, int index) { return lua_isfunction(L, index) ? ScriptRefFunction(L, index) : 0; }

// Pushes the boolean and returns 1, the number of results, so a binding can end with return
// PushResult(...).
int PushResult(lua_State* L, bool created) {
    lua_pushboolean(L, created);
    return 1;
}

int w_Agent_SaveKeyFrame(lua_State* L) {
    AnimCoreSAgent* self = Agent(L);
    const char* name = StringArgument(L, 2);
    KeyFrameSet* set = Object<KeyFrameSet>(L, 3, kKeyFrameSet);
    // A wrong argument gives false instead of raising, so the script can test the result. The name
    // has to be a string; a number is not converted.
    if (!self || !name || !set) return PushResult(L, false);
    // lua_toboolean gives false for an absent argument, so both flags may be left out.
    return PushResult(L, self->SaveKeyFrame(name, *set, lua_toboolean(L, 4), lua_toboolean(L, 5)));
}

int w_Agent_CreateKeyAnim(lua_State* L) {
    AnimCoreSAgent* self = Agent(L);
    KeyFrameSet* set = Object<KeyFrameSet>(L, 3, kKeyFrameSet);
    // The setter is tested before Handler is called, because Handler makes a reference to the
    // function; a call refused here creates none. The end handler at index 6 is optional and
    // becomes 0 when it is not a function.
    if (!self || !set || !lua_isfunction(L, 2)) return PushResult(L, false);
    return PushResult(L, self->CreateKeyAnim(Handler(L, 2), *set, lua_toboolean(L, 4), lua_toboolean(L, 5),
                                             Handler(L, 6)));
}

int w_Agent_CreateKeyAnimFromSave(lua_State* L) {
    AnimCoreSAgent* self = Agent(L);
    const char* name = StringArgument(L, 3);
    // The setter comes first and the name second, whereas SaveKeyFrame takes the name first.
    if (!self || !name || !lua_isfunction(L, 2)) return PushResult(L, false);
    return PushResult(L, self->CreateKeyAnimFromSave(Handler(L, 2), name, Handler(L, 4)));
}

int w_Agent_CreateCustomAnim(lua_State* L) {
    AnimCoreSAgent* self = Agent(L);
    // The functions at indexes 2 and 3 are both required. The flag at 4, the number at 5 and the
    // end handler at 6 are optional and become false, 0 and 0.
    if (!self || !lua_isfunction(L, 2) || !lua_isfunction(L, 3)) return PushResult(L, false);
    return PushResult(L, self->CreateCustomAnim(Handler(L, 2), Handler(L, 3), lua_toboolean(L, 4),
                                                NumberArgument(L, 5, 0), Handler(L, 6)));
}

// CreateFastAnim{No,One,Two,Three}Other(setter, from, to, duration[, loop[, spline[, endHandler]]]).
template <int extras>
int FastAnim(lua_State* L) {
    AnimCoreSAgent* self = Agent(L);
    FrameParam from, to;
    // Each end may be a number or a FrameParam. CreateFastAnimNoOther(setter, 0, 100, 2) gives
    // from {0, 0, 0, 0}, to {100, 0, 0, 0} and a duration of 2.
    if (!self || !lua_isfunction(L, 2) || !ParamArgument(L, 3, &from) || !ParamArgument(L, 4, &to) ||
        !IsNumberArgument(L, 5))
        return PushResult(L, false);
    // The extras count limits which trailing arguments are read at all: CreateFastAnimOneOther
    // looks at loop but ignores anything at index 7 or 8.
    const bool loop = extras >= 1 && lua_toboolean(L, 6);
    const bool spline = extras >= 2 && lua_toboolean(L, 7);
    // The reference is made only after all required arguments have passed, and only in the variant
    // that takes an end handler.
    const int endHandler = extras >= 3 ? Handler(L, 8) : 0;
    return PushResult(L, self->CreateFastAnim(Handler(L, 2), from, to, lua_tonumber(L, 5), loop, spline, endHandler));
}

int w_Agent_Stop(lua_State* L) {
    if (AnimCoreSAgent* self = Agent(L)) self->Stop();
    return 0;
}

// Leaves the class table open on the Lua stack, so each call needs its own tolua_endmodule after
// the members are registered. The collector must delete the same C++ type as the class; null means
// tolua frees nothing.
void BeginClass(lua_State* L, const char* name, lua_CFunction collector) {
    tolua_cclass(L, name, name, "", collector);
    tolua_beginmodule(L, name);
}

}  // namespace

void OpenAnimationBinding(lua_State* L) {
    // The types are declared before tolua_cclass uses their names. kmVec2, kmVec3 and kmQuaternion
    // are not declared here: they belong to the math module, which opens later, and are looked up
    // by name only when a method runs.
    for (const char* type : {kAnimValue, kFrameParam, kKeyFrameSet, kAgent, kModule}) tolua_usertype(L, type);
    // A null name stands for the global table, so the classes and constants below become script
    // globals.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_constant(L, "ADT_NUMERIC", ADT_NUMERIC);
    tolua_constant(L, "ADT_VECTOR2", ADT_VECTOR2);
    tolua_constant(L, "ADT_VECTOR3", ADT_VECTOR3);
    tolua_constant(L, "ADT_VECTOR4", ADT_VECTOR4);
    tolua_constant(L, "ADT_QUATERNION", ADT_QUATERNION);
    tolua_constant(L, "ADT_COLOUR", ADT_COLOUR);
    tolua_constant(L, "AIM_LINEAR", AIM_LINEAR);
    tolua_constant(L, "AIM_SPLINE", AIM_SPLINE);

    // Values reach scripts as userdata holding their own copy (see LuaAnim): nothing to collect.
    BeginClass(L, kAnimValue, nullptr);
    tolua_function(L, "GetAsNumeric", w_Value_GetAsNumeric);
    tolua_function(L, "GetAsVector2", w_Value_GetAsVector2);
    tolua_function(L, "GetAsVector3", w_Value_GetAsVector3);
    tolua_function(L, "GetAsQuaternion", w_Value_GetAsQuaternion);
    tolua_function(L, "GetAsColor", w_Value_GetAsColor);
    tolua_function(L, "SetAsNumeric", w_Value_SetAsNumeric);
    tolua_function(L, "SetAsVector2", SetAsVector<2>);
    tolua_function(L, "SetAsVector3", SetAsVector<3>);
    // There is no separate quaternion setter: a count of 4 selects the kmQuaternion branch in
    // SetComponents, or four plain numbers.
    tolua_function(L, "SetAsQuaternion", SetAsVector<4>);
    tolua_function(L, "SetAsColor", w_Value_SetAsColor);
    tolua_function(L, "Get", w_Value_Get);
    tolua_function(L, "Set", w_Value_Set);
    tolua_endmodule(L);

    BeginClass(L, kFrameParam, Collect<FrameParam>);
    // Objects from "new" stay alive until the script calls delete; those from "new_local" or from
    // calling the class itself are left to the collector.
    tolua_function(L, "new", NewParam<false>);
    tolua_function(L, "new_local", NewParam<true>);
    tolua_function(L, ".call", NewParam<true>);
    // A lambda without captures converts to lua_CFunction; it is needed because Delete takes the
    // type name as a second parameter.
    tolua_function(L, "delete", [](lua_State* L) { return Delete<FrameParam>(L, kFrameParam); });
    tolua_variable(L, "val_0", GetParamField<&FrameParam::val_0>, SetParamField<&FrameParam::val_0>);
    tolua_variable(L, "val_1", GetParamField<&FrameParam::val_1>, SetParamField<&FrameParam::val_1>);
    tolua_variable(L, "val_2", GetParamField<&FrameParam::val_2>, SetParamField<&FrameParam::val_2>);
    tolua_variable(L, "val_3", GetParamField<&FrameParam::val_3>, SetParamField<&FrameParam::val_3>);
    tolua_endmodule(L);

    BeginClass(L, kKeyFrameSet, Collect<KeyFrameSet>);
    tolua_function(L, "new", NewSet<false>);
    tolua_function(L, "new_local", NewSet<true>);
    tolua_function(L, ".call", NewSet<true>);
    tolua_function(L, "delete", [](lua_State* L) { return Delete<KeyFrameSet>(L, kKeyFrameSet); });
    tolua_function(L, "AddTimeValue", w_Set_AddTimeValue);
    tolua_endmodule(L);

    BeginClass(L, kAgent, Collect<AnimCoreSAgent>);
    // Both spellings lead to the same function, and the script has to delete the agent in either
    // case.
    tolua_function(L, "New", NewAgent<false>);
    tolua_function(L, "new", NewAgent<false>);
    tolua_function(L, "new_local", NewAgent<true>);
    tolua_function(L, ".call", NewAgent<true>);
    tolua_function(L, "delete", [](lua_State* L) { return Delete<AnimCoreSAgent>(L, kAgent); });
    tolua_function(L, "Init", w_Agent_Init);
    tolua_function(L, "SaveKeyFrame", w_Agent_SaveKeyFrame);
    tolua_function(L, "CreateKeyAnim", w_Agent_CreateKeyAnim);
    tolua_function(L, "CreateKeyAnimFromSave", w_Agent_CreateKeyAnimFromSave);
    tolua_function(L, "CreateCustomAnim", w_Agent_CreateCustomAnim);
    // The template number is how many optional arguments the variant reads after the duration, and
    // it has to match the word in the script name.
    tolua_function(L, "CreateFastAnimNoOther", FastAnim<0>);
    tolua_function(L, "CreateFastAnimOneOther", FastAnim<1>);
    tolua_function(L, "CreateFastAnimTwoOther", FastAnim<2>);
    tolua_function(L, "CreateFastAnimThreeOther", FastAnim<3>);
    tolua_function(L, "Stop", w_Agent_Stop);
    tolua_endmodule(L);

    // No collector, since scripts only borrow the module. Instance and Create are the same
    // function.
    BeginClass(L, kModule, nullptr);
    tolua_function(L, "Instance", w_Module_Instance);
    tolua_function(L, "Create", w_Module_Instance);
    tolua_function(L, "ManualUpdate", w_Module_ManualUpdate);
    tolua_endmodule(L);

    // Closes the global module opened at the top. Every tolua_beginmodule needs its
    // tolua_endmodule, or later registrations would land in the wrong table.
    tolua_endmodule(L);
}

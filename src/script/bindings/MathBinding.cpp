// The math module: kmVec2, kmVec3, kmQuaternion value types (fields x, y, z, w),
// the Radian and Degree classes, and the km* functions. Results are new
// collector-owned values; bad arguments give 0 or nothing.
#include "script/KmMath.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// Maps each C++ type to its tolua name. Registration, argument checks and pushes all use these
// strings, so they must match the list in OpenMathBinding. The general template has no body, so
// using a type without a specialization fails at link time.
template <class T>
const char* TypeName();
template <>
const char* TypeName<km::Vec2>() { return "kmVec2"; }
template <>
const char* TypeName<km::Vec3>() { return "kmVec3"; }
template <>
const char* TypeName<km::Quaternion>() { return "kmQuaternion"; }
template <>
const char* TypeName<km::Radian>() { return "Radian"; }
template <>
const char* TypeName<km::Degree>() { return "Degree"; }

// Returns the native object behind an argument, or null when the argument has another type. It
// raises no Lua error, so each caller decides what a mismatch gives the script.
template <class T>
T* Value(lua_State* L, int index) {
    // With three values on the stack, -1 becomes 3 - 1 + 1 = 3. Pseudo-indices, at or below
    // LUA_REGISTRYINDEX, are not stack positions and stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;  // tolua needs absolute
    tolua_Error error;
    if (!tolua_isusertype(L, index, TypeName<T>(), 0, &error)) return nullptr;
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

// Pushes a heap copy of value; owned by the collector unless the script takes it with new.
template <class T>
void PushValue(lua_State* L, const T& value, bool collected = true) {
    // The copy has to live on the heap because the Lua handle outlives this call, and both Collect
    // and Delete free it with delete.
    tolua_pushusertype(L, new T(value), TypeName<T>());
    // The value just pushed is on top, so lua_gettop is its absolute index. Without this
    // registration the collector leaves the object alone and the script has to call delete.
    if (collected) tolua_register_gc(L, lua_gettop(L));
}

// Forgets tolua's per-address cache entry first, so a later value at the same
// address never gets this already-finalized handle back.
template <class T>
int Collect(lua_State* L) {
    // Runs as the class's collector function, so the argument is read without the type check that
    // Value makes. The pointer is fetched before the handle is forgotten, and the memory is freed
    // last.
    T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    ForgetToluaUserdata(L, 1);
    delete self;
    return 0;
}

template <class T>
int Delete(lua_State* L) {
    // The script's explicit counterpart to new. An argument of the wrong type does nothing, and
    // the cache entry is dropped before the memory goes, for the same reason as in Collect.
    T* self = Value<T>(L, 1);
    if (!self) return 0;
    ForgetToluaUserdata(L, 1);
    delete self;
    return 0;
}

// The field is a template argument, so each field gets its own plain Lua C function and needs no
// upvalue to say which member it reads.
template <class T, float T::*Field>
int GetField(lua_State* L) {
    T* self = Value<T>(L, 1);
    if (!self) return 0;
    lua_pushnumber(L, self->*Field);
    return 1;
}

// The object is argument 1 and the new value argument 2. A value that is not a number leaves the
// field unchanged. Storing narrows to float, so a script that writes 0.1 reads back about
// 0.100000001.
template <class T, float T::*Field>
int SetField(lua_State* L) {
    T* self = Value<T>(L, 1);
    if (self && IsNumberArgument(L, 2)) self->*Field = static_cast<float>(lua_tonumber(L, 2));
    return 0;
}

// --- value types: new(x, y, ...) / new_local / .call; missing fields are 0 ---

template <class T>
T ConstructFrom(lua_State* L, int first);
// first is the stack index of x, and the other components follow it: with first = 2, x comes from
// argument 2 and y from argument 3. A component left out falls back to 0.
template <>
km::Vec2 ConstructFrom<km::Vec2>(lua_State* L, int first) {
    return {float(NumberArgument(L, first, 0)), float(NumberArgument(L, first + 1, 0))};
}
template <>
km::Vec3 ConstructFrom<km::Vec3>(lua_State* L, int first) {
    return {float(NumberArgument(L, first, 0)), float(NumberArgument(L, first + 1, 0)),
            float(NumberArgument(L, first + 2, 0))};
}
template <>
km::Quaternion ConstructFrom<km::Quaternion>(lua_State* L, int first) {
    return {float(NumberArgument(L, first, 0)), float(NumberArgument(L, first + 1, 0)),
            float(NumberArgument(L, first + 2, 0)), float(NumberArgument(L, first + 3, 0))};
}

// An angle argument: the same unit as it is, the other unit converted, a number taken as given.
template <class T>
bool AngleArgument(lua_State* L, int index, float* value);
// Writes radians to value and returns true, or returns false and leaves value untouched. A plain
// number carries no unit, so a bare 180 means 180 radians here, while a Degree object is
// converted.
template <>
bool AngleArgument<km::Radian>(lua_State* L, int index, float* value) {
    if (auto* r = Value<km::Radian>(L, index)) *value = r->valueRadians();
    else if (auto* d = Value<km::Degree>(L, index)) *value = d->valueRadians();
    else if (IsNumberArgument(L, index)) *value = float(lua_tonumber(L, index));
    else return false;
    return true;
}
// The mirror of the Radian version: a plain number is taken as degrees, so a bare 180 is 180
// degrees.
template <>
bool AngleArgument<km::Degree>(lua_State* L, int index, float* value) {
    if (auto* d = Value<km::Degree>(L, index)) *value = d->valueDegrees();
    else if (auto* r = Value<km::Radian>(L, index)) *value = r->valueDegrees();
    else if (IsNumberArgument(L, index)) *value = float(lua_tonumber(L, index));
    else return false;
    return true;
}
// The result of AngleArgument can be ignored: when the argument is no angle, value is not written
// and the object stays as its default constructor left it.
template <>
km::Radian ConstructFrom<km::Radian>(lua_State* L, int first) {
    km::Radian r;
    AngleArgument<km::Radian>(L, first, &r.value);
    return r;
}
template <>
km::Degree ConstructFrom<km::Degree>(lua_State* L, int first) {
    km::Degree d;
    AngleArgument<km::Degree>(L, first, &d.value);
    return d;
}

// Creates an object the collector does not own; it lives until the script calls delete on it.
template <class T>
int New(lua_State* L) {
    PushValue(L, ConstructFrom<T>(L, FirstArgument(L)), false);
    return 1;
}

// Creates an object the collector frees. Calling the class like a function (.call) goes through
// here too, so only new leaves the script with something to delete.
template <class T>
int NewLocal(lua_State* L) {
    PushValue(L, ConstructFrom<T>(L, FirstArgument(L)));
    return 1;
}

// --- Radian / Degree ---

template <class T>
int ValueDegrees(lua_State* L) {
    // A bad self gives 0 rather than no result, so the script can go on calculating with the
    // return value.
    T* self = Value<T>(L, 1);
    lua_pushnumber(L, self ? self->valueDegrees() : 0);
    return 1;
}

template <class T>
int ValueRadians(lua_State* L) {
    T* self = Value<T>(L, 1);
    lua_pushnumber(L, self ? self->valueRadians() : 0);
    return 1;
}

// Chosen at compile time, so each operator of each angle class becomes a separate function that
// tolua can register.
enum class Op { Add, Sub, Mul, Div, Eq, Lt, Le };

template <class T, Op op>
int Operator(lua_State* L) {
    float a = 0, b = 0;
    // The left operand must be a T object; AngleArgument alone would also let a number or the
    // other unit through. The right operand may be either unit or a number and is converted to T's
    // unit, so the result has the unit of the left side: Degree 90 + 10 gives Degree 100, while 10
    // on the left gives no result here.
    if (!Value<T>(L, 1) || !AngleArgument<T>(L, 1, &a) || !AngleArgument<T>(L, 2, &b)) return 0;
    switch (op) {
    case Op::Add: PushValue(L, T{a + b}); break;
    case Op::Sub: PushValue(L, T{a - b}); break;
    case Op::Mul: PushValue(L, T{a * b}); break;
    case Op::Div: PushValue(L, T{km::SafeDivide(a, b)}); break;
    // The comparisons are exact on floats, after b was brought to T's unit. Rounding in that
    // conversion can make two angles that are nominally equal compare as different.
    case Op::Eq: lua_pushboolean(L, a == b); break;
    case Op::Lt: lua_pushboolean(L, a < b); break;
    case Op::Le: lua_pushboolean(L, a <= b); break;
    }
    return 1;
}

// --- km* functions ---

int w_kmVec2Length(lua_State* L) {
    // Functions that yield a number give 0 for a bad argument, so a script cannot tell a zero
    // vector from a wrong type by the result.
    auto* v = Value<km::Vec2>(L, 1);
    lua_pushnumber(L, v ? km::Vec2Length(*v) : 0);
    return 1;
}

int w_kmVec2LengthSq(lua_State* L) {
    auto* v = Value<km::Vec2>(L, 1);
    lua_pushnumber(L, v ? km::Vec2LengthSq(*v) : 0);
    return 1;
}

// Wraps a function of two vectors that yields a number. F is a template argument, so one body
// serves the dot product, angle and distance entries. Either operand being bad gives 0.
template <float (*F)(km::Vec2, km::Vec2)>
int Vec2Scalar(lua_State* L) {
    auto* a = Value<km::Vec2>(L, 1);
    auto* b = Value<km::Vec2>(L, 2);
    lua_pushnumber(L, a && b ? F(*a, *b) : 0);
    return 1;
}

// Wraps a function of two vectors that yields a vector. The operands are passed by value and the
// result is a new object, so the script's vectors are not changed. A bad operand gives no result,
// not a zero vector.
template <km::Vec2 (*F)(km::Vec2, km::Vec2)>
int Vec2Binary(lua_State* L) {
    auto* a = Value<km::Vec2>(L, 1);
    auto* b = Value<km::Vec2>(L, 2);
    if (!a || !b) return 0;
    PushValue(L, F(*a, *b));
    return 1;
}

int w_kmVec2NormalizeEx(lua_State* L) {
    auto* v = Value<km::Vec2>(L, 1);
    if (!v) return 0;
    PushValue(L, km::Vec2Normalize(*v));
    return 1;
}

int w_kmVec2ScaleEx(lua_State* L) {
    auto* v = Value<km::Vec2>(L, 1);
    // Both checks come before the call: the vector is dereferenced, and the factor must be a
    // number because no default factor is assumed.
    if (!v || !IsNumberArgument(L, 2)) return 0;
    PushValue(L, km::Vec2Scale(*v, float(lua_tonumber(L, 2))));
    return 1;
}

int w_kmQuaternionNormalizeFactor(lua_State* L) {
    auto* q = Value<km::Quaternion>(L, 1);
    lua_pushnumber(L, q ? km::QuaternionNormalizeFactor(*q) : 0);
    return 1;
}

int w_kmQuaternionNormalizeEx(lua_State* L) {
    auto* q = Value<km::Quaternion>(L, 1);
    if (!q) return 0;
    PushValue(L, km::QuaternionNormalize(*q));
    return 1;
}

int w_kmQuaternionScaleEx(lua_State* L) {
    auto* q = Value<km::Quaternion>(L, 1);
    if (!q || !IsNumberArgument(L, 2)) return 0;
    PushValue(L, km::QuaternionScale(*q, float(lua_tonumber(L, 2))));
    return 1;
}

// The quaternion form of Vec2Binary, with the same rules for bad operands and for ownership of the
// result.
template <km::Quaternion (*F)(km::Quaternion, km::Quaternion)>
int QuaternionBinary(lua_State* L) {
    auto* a = Value<km::Quaternion>(L, 1);
    auto* b = Value<km::Quaternion>(L, 2);
    if (!a || !b) return 0;
    PushValue(L, F(*a, *b));
    return 1;
}

// Registers a class with the functions all five types share, then the extra ones. It leaves the
// class module open so that the caller can add fields, and the caller must close it with
// tolua_endmodule.
template <class T>
void ValueClass(lua_State* L, std::initializer_list<luaL_Reg> extra) {
    const char* name = TypeName<T>();
    // Collect<T> is the function tolua runs for objects of this class that PushValue registered
    // with the collector.
    tolua_cclass(L, name, name, "", Collect<T>);
    tolua_beginmodule(L, name);
    tolua_function(L, "new", New<T>);
    tolua_function(L, "new_local", NewLocal<T>);
    tolua_function(L, ".call", NewLocal<T>);
    tolua_function(L, "delete", Delete<T>);
    for (const luaL_Reg& entry : extra) tolua_function(L, entry.name, entry.func);
}

template <class T>
void AngleClass(lua_State* L) {
    // Names that start with a dot are tolua's names for operator metamethods, so these entries
    // make +, -, *, /, ==, < and <= work on the objects. No fields follow, so the class module is
    // closed here.
    ValueClass<T>(L, {{"valueDegrees", ValueDegrees<T>},
                      {"valueRadians", ValueRadians<T>},
                      {".add", Operator<T, Op::Add>},
                      {".sub", Operator<T, Op::Sub>},
                      {".mul", Operator<T, Op::Mul>},
                      {".div", Operator<T, Op::Div>},
                      {".eq", Operator<T, Op::Eq>},
                      {".lt", Operator<T, Op::Lt>},
                      {".le", Operator<T, Op::Le>}});
    tolua_endmodule(L);
}

}  // namespace

void OpenMathBinding(lua_State* L) {
    // The type names are registered before any class is declared, because tolua_cclass and the
    // argument checks look their metatables up by these names.
    for (const char* type : {"kmVec2", "kmVec3", "kmQuaternion", "Radian", "Degree"}) tolua_usertype(L, type);
    // A null module name means the global table, so the classes and km* functions become globals.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    ValueClass<km::Vec2>(L, {});
    // ValueClass left kmVec2 open, so these variables land in that class. After its
    // tolua_endmodule the global module is current again.
    tolua_variable(L, "x", GetField<km::Vec2, &km::Vec2::x>, SetField<km::Vec2, &km::Vec2::x>);
    tolua_variable(L, "y", GetField<km::Vec2, &km::Vec2::y>, SetField<km::Vec2, &km::Vec2::y>);
    tolua_endmodule(L);

    ValueClass<km::Vec3>(L, {});
    tolua_variable(L, "x", GetField<km::Vec3, &km::Vec3::x>, SetField<km::Vec3, &km::Vec3::x>);
    tolua_variable(L, "y", GetField<km::Vec3, &km::Vec3::y>, SetField<km::Vec3, &km::Vec3::y>);
    tolua_variable(L, "z", GetField<km::Vec3, &km::Vec3::z>, SetField<km::Vec3, &km::Vec3::z>);
    tolua_endmodule(L);

    ValueClass<km::Quaternion>(L, {});
    tolua_variable(L, "x", GetField<km::Quaternion, &km::Quaternion::x>, SetField<km::Quaternion, &km::Quaternion::x>);
    tolua_variable(L, "y", GetField<km::Quaternion, &km::Quaternion::y>, SetField<km::Quaternion, &km::Quaternion::y>);
    tolua_variable(L, "z", GetField<km::Quaternion, &km::Quaternion::z>, SetField<km::Quaternion, &km::Quaternion::z>);
    tolua_variable(L, "w", GetField<km::Quaternion, &km::Quaternion::w>, SetField<km::Quaternion, &km::Quaternion::w>);
    tolua_endmodule(L);

    AngleClass<km::Radian>(L);
    AngleClass<km::Degree>(L);

    // All classes are closed by now, so the functions from here on go into the global table.
    tolua_function(L, "kmVec2Length", w_kmVec2Length);
    tolua_function(L, "kmVec2LengthSq", w_kmVec2LengthSq);
    tolua_function(L, "kmVec2Dot", Vec2Scalar<km::Vec2Dot>);
    tolua_function(L, "kmVec2DAngleTo", Vec2Scalar<km::Vec2AngleToDegrees>);
    // The quoted spelling is what scripts have to call; it is independent of the C++ name beside
    // it.
    tolua_function(L, "kmVec2Diatance", Vec2Scalar<km::Vec2Distance>);
    tolua_function(L, "kmVec2NormalizeEx", w_kmVec2NormalizeEx);
    tolua_function(L, "kmVec2AddEx", Vec2Binary<km::Vec2Add>);
    tolua_function(L, "kmVec2SubtractEx", Vec2Binary<km::Vec2Subtract>);
    tolua_function(L, "kmVec2MultEx", Vec2Binary<km::Vec2Mult>);
    tolua_function(L, "kmVec2DivEx", Vec2Binary<km::Vec2Div>);
    tolua_function(L, "kmVec2ScaleEx", w_kmVec2ScaleEx);
    tolua_function(L, "kmVec2MidPoint", Vec2Binary<km::Vec2MidPoint>);
    tolua_function(L, "kmQuaternionNormalizeFactor", w_kmQuaternionNormalizeFactor);
    tolua_function(L, "kmQuaternionNormalizeEx", w_kmQuaternionNormalizeEx);
    tolua_function(L, "kmQuaternionScaleEx", w_kmQuaternionScaleEx);
    tolua_function(L, "kmQuaternionSubEx", QuaternionBinary<km::QuaternionSub>);
    tolua_function(L, "kmQuaternionAddEx", QuaternionBinary<km::QuaternionAdd>);
    tolua_endmodule(L);
}

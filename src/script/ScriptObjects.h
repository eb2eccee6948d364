#pragma once
// Engine objects as script values. Each live object has at most one userdata,
// found by the object's id (addresses are reused, ids never are). When the
// object dies the userdata is emptied, so a script holding it finds nothing:
// methods on it return nothing and IsCCObjValid says false.
//
// The userdata starts with the object pointer, like tolua++'s own, so
// tolua_tousertype reads it (null once the object died) and tolua's class
// metatables, peers and collectors work unchanged.
#include <cstdint>

#include "eng/Ref.h"

struct lua_State;

struct ScriptObjectBox {
    void* object;  // first: what tolua_tousertype reads
    uint64_t objectId;
    uint32_t magic;
};

// Pushes object as its own script type (ScriptTypeName, or the nearest
// registered base); nil for null. Pushing again yields the same userdata.
void PushScriptObject(lua_State* L, eng::Ref* object);
// Pushes object as typeName (used for "the engine's base object" arguments);
// an existing userdata keeps its more specific type.
void PushScriptObjectAs(lua_State* L, eng::Ref* object, const char* typeName);
// The live object held at index, or null (dead, nil, not an engine object).
// Also takes engine handles pushed with tolua_pushusertype (emptied on death too).
eng::Ref* ToScriptObject(lua_State* L, int index);
template <class T>
T* ToScriptObjectAs(lua_State* L, int index) {
    return dynamic_cast<T*>(ToScriptObject(L, index));
}
// True when index holds a handle to a live object (ours or a tolua++ userdata
// whose pointer was not cleared).
bool IsScriptObjectValid(lua_State* L, int index);
// Empties every userdata of object (ours, tolua's per-pointer cache) and drops
// its tolua collector entry. Called when the object dies.
void ForgetScriptObject(lua_State* L, eng::Ref* object);
// Collector for new_local/.call of Ref-derived classes: release(), never delete
// (others may still hold the object).
int ScriptRefCollector(lua_State* L);
// For tolua++ value types a script deletes: empties the userdata at index and
// drops its per-pointer cache and collector entries, so neither a later call
// nor the collector reaches the freed object (or a new one at its address).
void ForgetToluaUserdata(lua_State* L, int index);

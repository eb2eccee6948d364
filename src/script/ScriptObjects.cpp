/*
 * Hands engine objects to Lua as userdata boxes and turns script values back into object pointers.
 * A push looks up the object's id in a weak-valued registry table and reuses the box found there,
 * or builds one and marks the object through scriptRef. Reading a box back checks its magic and
 * then asks the engine whether its id is still live. When an object dies, ForgetScriptObject nulls
 * its box and the tolua entries for its address, so handles still held by scripts read as null.
 */
#include "script/ScriptObjects.h"

#include "eng/Node.h"
#include "script/LuaHeaders.h"

namespace {

constexpr uint32_t kBoxMagic = 0x52656642;  // "BfeR"
// Only its address is used, as a light userdata key that no string or integer registry key can
// equal.
const char kObjectCache = 0;

// Pushes the weak-valued table id -> userdata, creating it on first use.
void PushObjectCache(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kObjectCache));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    // Weak values let the collector free a box no script holds; a strong table would pin it.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&kObjectCache));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The size must match before magic is read, because a plain tolua userdata is only one pointer
// long and the read would run past its end.
ScriptObjectBox* BoxAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ScriptObjectBox)) return nullptr;
    auto* box = static_cast<ScriptObjectBox*>(lua_touserdata(L, index));
    return box->magic == kBoxMagic ? box : nullptr;
}

// Pushes the metatable for the object's own type: its ScriptTypeName when
// registered, else the nearest engine base that is.
void PushTypeMetatable(lua_State* L, eng::Ref* object) {
    luaL_getmetatable(L, object->ScriptTypeName());
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    luaL_getmetatable(L, dynamic_cast<eng::Node*>(object) ? "Node" : "Ref");
}

void PushBox(lua_State* L, eng::Ref* object, const char* typeName) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    PushObjectCache(L);
    lua_pushnumber(L, static_cast<lua_Number>(object->objectId()));
    lua_rawget(L, -2);
    if (ScriptObjectBox* box = BoxAt(L, -1); box && box->object == object) {
        lua_remove(L, -2);
        // A box first pushed under a base name such as "Ref" gets the object's own metatable on
        // the next unnamed push, while a named push leaves the metatable it finds.
        if (!typeName) {
            PushTypeMetatable(L, object);
            if (lua_istable(L, -1)) lua_setmetatable(L, -2);
            else lua_pop(L, 1);
        }
        return;
    }
    lua_pop(L, 1);

    auto* box = static_cast<ScriptObjectBox*>(lua_newuserdata(L, sizeof(ScriptObjectBox)));
    box->object = object;
    box->objectId = object->objectId();
    box->magic = kBoxMagic;
    if (typeName) luaL_getmetatable(L, typeName);
    else PushTypeMetatable(L, object);
    if (lua_istable(L, -1)) lua_setmetatable(L, -2);
    else lua_pop(L, 1);
    // No peer table yet: tolua++ marks that with the registry as environment.
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, -2);

    lua_pushnumber(L, static_cast<lua_Number>(object->objectId()));
    lua_pushvalue(L, -2);
    // The stack holds cache, box, id, box, so the cache is at -4; removing it afterwards leaves
    // just the box.
    lua_rawset(L, -4);
    lua_remove(L, -2);
    object->scriptRef = 1;
}

// Clears ubox[object] of the tolua per-pointer cache table on top of the stack.
void ClearUbox(lua_State* L, void* object) {
    if (!lua_istable(L, -1)) return;
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    // The cached userdata is nulled before its entry goes, since scripts may still hold it and the
    // cache is the way to find it.
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(void*)) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
}

void ClearTypeUbox(lua_State* L, const char* typeName, void* object) {
    luaL_getmetatable(L, typeName);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, -2);
        ClearUbox(L, object);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace

void PushScriptObject(lua_State* L, eng::Ref* object) { PushBox(L, object, nullptr); }

void PushScriptObjectAs(lua_State* L, eng::Ref* object, const char* typeName) {
    PushBox(L, object, typeName ? typeName : "Ref");
}

// With three values on the stack, index -1 becomes 3, while pseudo-indices pass through unchanged.
eng::Ref* ToScriptObject(lua_State* L, int index) {
    // tolua++'s checks take absolute indices only.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    if (ScriptObjectBox* box = BoxAt(L, index)) {
        if (!box->object) return nullptr;
        eng::Ref* live = eng::Ref::findLive(box->objectId);
        // The stored pointer is compared, not followed, so a dead object's memory is not read
        // here.
        return live == box->object ? live : nullptr;
    }
    // A handle other code pushed with tolua_pushusertype: trusted only for
    // engine types, and emptied by ForgetScriptObject when the object died.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(void*)) return nullptr;
    tolua_Error error;
    if (!tolua_isusertype(L, index, "Ref", 0, &error)) return nullptr;
    return static_cast<eng::Ref*>(*static_cast<void**>(lua_touserdata(L, index)));
}

bool IsScriptObjectValid(lua_State* L, int index) {
    if (BoxAt(L, index)) return ToScriptObject(L, index) != nullptr;
    // Userdata that is not a box is judged by its first pointer alone, with no check of its type.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) return false;
    return *static_cast<void**>(lua_touserdata(L, index)) != nullptr;
}

// Needs the object still readable: it takes the id and scriptRef from it and writes scriptRef at
// the end.
void ForgetScriptObject(lua_State* L, eng::Ref* object) {
    const int top = lua_gettop(L);
    if (object->scriptRef != 0) {
        PushObjectCache(L);
        lua_pushnumber(L, static_cast<lua_Number>(object->objectId()));
        lua_rawget(L, -2);
        if (ScriptObjectBox* box = BoxAt(L, -1)) box->object = nullptr;
        lua_pop(L, 1);
        lua_pushnumber(L, static_cast<lua_Number>(object->objectId()));
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_settop(L, top);
    }

    // Userdata other code pushed with tolua_pushusertype: every engine class
    // shares the per-pointer cache of its root, "Ref".
    ClearTypeUbox(L, "Ref", object);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    ClearUbox(L, object);
    lua_settop(L, top);

    // A collector entry left behind would release whatever lives here next.
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    object->scriptRef = 0;
}

int ScriptRefCollector(lua_State* L) {
    // A dead object's box gives null here, so a late collection releases nothing.
    if (eng::Ref* object = ToScriptObject(L, 1)) object->release();
    return 0;
}

void ForgetToluaUserdata(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) return;
    void* object = *static_cast<void**>(lua_touserdata(L, index));
    if (!object) return;
    // The address was read once above because ClearUbox may null this same userdata, and it keys
    // all three tables. A relative index stays right because each use of it happens at this
    // height.
    const int top = lua_gettop(L);
    if (lua_getmetatable(L, index)) {
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, -2);
        ClearUbox(L, object);
    }
    lua_settop(L, top);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    ClearUbox(L, object);
    lua_settop(L, top);
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    *static_cast<void**>(lua_touserdata(L, index)) = nullptr;
}

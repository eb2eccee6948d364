// The calling protocol between native code and scripts. Every entry leaves
// the stack at its entry height (the documented exceptions aside), on success
// and on error, and looks globals up raw so a strict-mode globals table cannot
// raise outside a protected call.
#include <cstring>

#include "script/LuaHeaders.h"
#include "script/ScriptError.h"
#include "script/ScriptFormat.h"
#include "script/ScriptHost.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "util/NumberConvert.h"

namespace {

// Pushes exactly one value, nil when the global is missing, so callers can test the type at -1
// straight away. A null name is looked up as the empty string.
void RawGetGlobal(lua_State* L, const char* name) {
    lua_pushstring(L, name ? name : "");
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Room for the message handler, a copy of the function and one slot per letter.
// LuaJIT grows the stack on every push, so only the hard limit can fail: a
// short format on a shallow stack is far from it and needs no check (the
// common callback, checked on every call, would pay a library call for nothing).
bool EnsureStack(lua_State* L, int top, const char* format) {
    constexpr int kShallow = 1000;
    constexpr size_t kShortFormat = 12;
    // The bounded count stops at 13 characters, so a long format is not walked just to learn that
    // it is long. With 999 slots in use, 12 letters take the quick exit; 13 letters ask
    // lua_checkstack for 17 slots.
    const size_t length = strnlen(format, kShortFormat + 1);
    if (length <= kShortFormat && top < kShallow) return true;
    return lua_checkstack(L, static_cast<int>(std::strlen(format)) + 4) != 0;
}

}  // namespace

// Returns 0, or -1 when the script raised an error. Results or the error value are still on the
// stack at return, so a caller that skips lua_settop would leak them.
int ScriptHost::CallPreparedFunction(const char* label, int functionIndex, const char* format, va_list* args,
                                     bool objects) {
    // Stack: ... handler function(at functionIndex). Caller restores the height.
    lua_State* L = state_;
    const char* cursor = format;
    // args is a pointer, so what this step reads stays consumed when StoreFormatResults goes on to
    // the output pointers that follow in the same list.
    const int argc = PushFormatArguments(L, label, cursor, args, objects);
    const int resultc = CountFormatResults(cursor);
    // The handler must sit directly below the function. lua_pcall removes function and arguments,
    // so the first result lands at functionIndex, which is where StoreFormatResults is told to
    // start.
    if (lua_pcall(L, argc, resultc, functionIndex - 1) != 0) return -1;
    StoreFormatResults(L, label, cursor, functionIndex, args);
    return 0;
}

int ScriptHost::CallFunctionDirectly(const char* name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = CallDirectly(name, format, &args);
    va_end(args);
    return result;
}

int ScriptHost::VCallFunctionDirectly(const char* name, const char* format, va_list args) {
    va_list copy;
    // The call reads through a va_list pointer. A va_list parameter may have decayed to a pointer
    // on some platforms, so its address would have the wrong type; a local copy has the right one
    // and leaves the caller's list unread.
    va_copy(copy, args);
    const int result = CallDirectly(name, format, &copy);
    va_end(copy);
    return result;
}

// Returns 0 on success, 1 when the host is not usable or the global is not a function, and -1 when
// the stack cannot grow or the script fails.
int ScriptHost::CallDirectly(const char* name, const char* format, va_list* args) {
    if (!Usable("CallFunctionDirectly")) return 1;
    lua_State* L = state_;
    if (!format) format = "";
    const int top = lua_gettop(L);
    if (!EnsureStack(L, top, format)) {
        LUA_ERROR("Call Function[%s] Error.", name ? name : "");
        return -1;
    }
    PushMessageHandler();
    RawGetGlobal(L, name);
    if (!lua_isfunction(L, -1)) {
        // Per-frame calls (Update) would repeat this every frame: once per name
        // until the global becomes a function.
        if (missingReported_.insert(name ? name : "").second)
            LUA_ERROR("CallFunctionDirectly Failed! FuncName:%s is not exist!", name ? name : "");
        lua_settop(L, top);
        return 1;
    }
    // Forgetting the name lets a later disappearance be logged again. The emptiness test spares
    // the usual call this lookup.
    if (!missingReported_.empty()) missingReported_.erase(name ? name : "");
    // The handler went to top + 1 and the function to top + 2, both counted from the entry height.
    const int result = CallPreparedFunction(name ? name : "", top + 2, format, args, false);
    if (result != 0) LUA_ERROR("Call Function[%s] Error.", name ? name : "");
    lua_settop(L, top);
    return result;
}

// Does not check the global itself: CallInStackTop rejects a non-function with 1 and logs it on
// every call. That method keeps the function on the stack, so the height is restored here.
int ScriptHost::CallGlobalFunctionAdv(const char* name, const char* format, ...) {
    if (!Usable("CallGlobalFunctionAdv")) return 1;
    const int top = lua_gettop(state_);
    RawGetGlobal(state_, name);
    va_list args;
    va_start(args, format);
    const int result = CallInStackTop(name ? name : "", format, &args);
    va_end(args);
    lua_settop(state_, top);
    return result;
}

int ScriptHost::CallFunctionInStackTop(const char* label, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = CallInStackTop(label, format, &args);
    va_end(args);
    return result;
}

int ScriptHost::VCallFunctionInStackTop(const char* label, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int result = CallInStackTop(label, format, &copy);
    va_end(copy);
    return result;
}

// Calls the function at the top without consuming it, so the caller can call it again and must pop
// it. Returns the same 0, 1 and -1 as CallDirectly.
int ScriptHost::CallInStackTop(const char* label, const char* format, va_list* args) {
    if (!Usable("CallFunctionInStackTop")) return 1;
    lua_State* L = state_;
    if (!label) label = "";
    if (!format) format = "";
    const int top = lua_gettop(L);
    if (top == 0 || !lua_isfunction(L, top)) {
        LUA_ERROR("VCallFunctionInStackTop Failed! Stack top is not function! name is %s", label);
        return 1;
    }
    if (!EnsureStack(L, top, format)) {
        LUA_ERROR("Call Function[Fuction_name:%s] Error info %s", label, "stack top");
        return -1;
    }
    PushMessageHandler();
    // A copy is called because lua_pcall consumes what it calls. With the function at 3, the
    // handler is at 4 and the copy at 5, which is top + 2.
    lua_pushvalue(L, top);
    const int result = CallPreparedFunction(label, top + 2, format, args, true);
    if (result != 0) LUA_ERROR("Call Function[Fuction_name:%s] Error info %s", label, "stack top");
    lua_settop(L, top);
    return result;
}

int ScriptHost::CallWithPushedArguments(const char* label, int argc) {
    if (!Usable("CallWithPushedArguments")) return 1;
    lua_State* L = state_;
    if (!label) label = "";
    // With height 5 and argc 2 the function is at 3. Inserting the handler there moves the
    // function to 4 and the arguments to 5 and 6, and the final lua_settop to 2 drops everything
    // the caller pushed.
    const int functionIndex = lua_gettop(L) - argc;
    if (argc < 0 || functionIndex < 1 || !lua_isfunction(L, functionIndex)) {
        LUA_ERROR("VCallFunctionInStackTop Failed! Stack top is not function! name is %s", label);
        return 1;
    }
    PushMessageHandler();
    lua_insert(L, functionIndex);
    const int status = lua_pcall(L, argc, 0, functionIndex);
    if (status != 0) LUA_ERROR("Call Function[Fuction_name:%s] Error info %s", label, "stack top");
    lua_settop(L, functionIndex - 1);
    return status != 0 ? -1 : 0;
}

int ScriptHost::pushFunction(int handler) {
    if (!Usable("pushFunction")) return 0;
    if (ScriptPushFunctionById(state_, handler)) return 1;
    LUA_ERROR("[LUA ERROR] function refid '%d' does not reference a Lua function", handler);
    return 0;
}

int ScriptHost::executeGlobalFunction(const char* name) {
    if (!Usable("executeGlobalFunction")) return 0;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    RawGetGlobal(L, name);
    if (!lua_isfunction(L, -1)) {
        LUA_ERROR("[LUA ERROR] name '%s' does not represent a Lua function", name ? name : "");
        lua_settop(L, top);
        return 0;
    }
    int result = 0;
    // No message handler is used, so the error value itself is on top and has to be logged here.
    // The caller gets 0 for a failure as well as for a result that is not a number.
    if (lua_pcall(L, 0, 1, 0) != 0) {
        LUA_ERROR("[LUA ERROR] %s", ScriptErrorText(L, -1));
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        result = NumberToInt32(lua_tonumber(L, -1));
    }
    lua_settop(L, top);
    return result;
}

// Consumes the top argc values as arguments, also when the handler is unknown, so callers push
// them and need no cleanup. Numbers come back as int32, booleans as 1 or 0, anything else as 0.
int ScriptHost::executeFunctionByHandler(int handler, int argc) {
    if (!Usable("executeFunctionByHandler")) return 0;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    // Keeps base from going negative: argc 5 on a stack of 2 becomes 2, and a negative argc
    // becomes 0.
    if (argc < 0 || argc > top) argc = argc < 0 ? 0 : top;
    const int base = top - argc;
    if (!pushFunction(handler)) {
        lua_settop(L, base);
        return 0;
    }
    // The function was pushed last but must lie below its arguments. With base 1 and argc 2 it
    // moves to 2; a traceback function inserted next takes 2 and shifts it to 3.
    lua_insert(L, base + 1);
    int messageHandler = 0;
    RawGetGlobal(L, "__G__TRACKBACK__");
    if (lua_isfunction(L, -1)) {
        lua_insert(L, base + 1);
        messageHandler = base + 1;
    } else {
        lua_pop(L, 1);
    }
    int result = 0;
    if (lua_pcall(L, argc, 1, messageHandler) != 0) {
        // Logged only without a script traceback function; when there is one, it has already
        // received the error.
        if (!messageHandler) LUA_ERROR("[LUA ERROR] %s", ScriptErrorText(L, -1));
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        result = NumberToInt32(lua_tonumber(L, -1));
    } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
        result = lua_toboolean(L, -1) ? 1 : 0;
    }
    lua_settop(L, base);
    return result;
}

// On success resultc results replace the function and its arguments; on failure nothing does.
// After the call the raw lua_pcall status is returned, not -1.
int ScriptHost::PCallFunction(int argc, int resultc) {
    if (!Usable("PCallFunction")) return 1;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    const int functionIndex = top - argc;
    if (argc < 0 || functionIndex < 1 || !lua_isfunction(L, functionIndex)) {
        LUA_ERROR("ScriptHost::PCallFunction Failed! Stack top is not function!");
        // Removes the arguments and the value in the function's place, but no more than exists:
        // argc 2 on a stack of 5 drops 3, argc 4 on a stack of 3 drops 3.
        const int drop = argc < 0 ? 0 : (argc + 1 > top ? top : argc + 1);
        lua_settop(L, top - drop);
        return 1;
    }
    PushMessageHandler();
    lua_insert(L, functionIndex);
    const int status = lua_pcall(L, argc, resultc, functionIndex);
    // The handler lies below the results, so removing it shifts them down into the function's old
    // place.
    lua_remove(L, functionIndex);
    if (status != 0) lua_pop(L, 1);
    return status;
}

// Leaves the value on the stack for the caller to pop and returns its index. A missing global also
// gives a nonzero index, with nil there; 0 means the host was not usable.
int ScriptHost::pushLuaGlobal(const char* name) {
    if (!Usable("pushLuaGlobal")) return 0;
    RawGetGlobal(state_, name);
    return lua_gettop(state_);
}

// Adds two values in either case, table and member or two nils, so the caller pops two. The
// returned index is that of the member.
int ScriptHost::PushMemberInTableHandle(int ref, const char* key) {
    if (!Usable("PushMemberInTableHandle")) return 0;
    lua_State* L = state_;
    if (ScriptPushTableById(L, ref)) {
        lua_pushstring(L, key ? key : "");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);  // after the nil standing for the table
    }
    return lua_gettop(L);
}

void ScriptHost::RemoveTableHandle(int ref) {
    if (!Usable("RemoveTableHandle")) return;
    ScriptRemoveTableById(state_, ref);
}

void ScriptHost::removeScriptHandler(int handler) {
    if (!Usable("removeScriptHandler")) return;
    ScriptRemoveFunctionById(state_, handler);
}

// The argument is pushed only after the usability check, and executeFunctionByHandler pops it
// again.
int ScriptHost::executeSchedule(int handler, float dt) {
    if (!Usable("executeSchedule")) return 0;
    lua_pushnumber(state_, dt);
    return executeFunctionByHandler(handler, 1);
}

int ScriptHost::executeCallFuncActionEvent(int handler, eng::Node* target) {
    if (!Usable("executeCallFuncActionEvent")) return 0;
    PushScriptObject(state_, target);
    return executeFunctionByHandler(handler, 1);
}

int ScriptHost::executeControlEvent(int handler, int event, eng::Node* control, float x, float y) {
    if (!Usable("executeControlEvent")) return 0;
    lua_State* L = state_;
    lua_pushinteger(L, event);
    PushScriptObject(L, control);
    // The script receives the event, the control and a table with x and y, in that order, which
    // makes the argc of 3 below.
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, y);
    lua_setfield(L, -2, "y");
    return executeFunctionByHandler(handler, 3);
}

int ScriptHost::executeEditBoxEvent(int handler, int event, eng::Node* box, const char* label) {
    if (!Usable("executeEditBoxEvent")) return 0;
    const int top = lua_gettop(state_);
    pushFunction(handler);
    // The result is the call status, not a value from the script as in the other event methods.
    const int result = CallFunctionInStackTop(label, "In", static_cast<uint32_t>(event), box);
    lua_settop(state_, top);
    return result;
}

namespace {

int RunLoaded(lua_State* L, int loadStatus) {
    // Stack: ... handler chunk-or-error.
    if (loadStatus != 0) {
        LUA_ERROR("[LUA ERROR] %s", ScriptErrorText(L, -1));
        return -1;
    }
    // With no arguments the handler is directly below the chunk, at -2. Values returned by the
    // chunk are discarded.
    return lua_pcall(L, 0, 0, -2) == 0 ? 0 : -1;
}

}  // namespace

int ScriptHost::executeString(const char* code) {
    if (!Usable("executeString")) return -1;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    PushMessageHandler();
    // The chunk is loaded while the arguments are evaluated, so it already lies above the handler
    // when RunLoaded starts. Null code runs as an empty chunk.
    const int result = RunLoaded(L, luaL_loadstring(L, code ? code : ""));
    lua_settop(L, top);
    return result;
}

int ScriptHost::executeScriptFile(const char* path) {
    if (!Usable("executeScriptFile")) return -1;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    PushMessageHandler();
    // luaL_loadfile reads standard input when given a null name, so a null path must not reach it.
    const int result = RunLoaded(L, luaL_loadfile(L, path ? path : ""));
    lua_settop(L, top);
    return result;
}

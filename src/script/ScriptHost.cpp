// The script host's life cycle and loading: the state, the configuration
// scripts, the search paths, the package loader and reloads.
#include "script/ScriptHost.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "eng/FrameDriver.h"
#include "eng/Ref.h"
#include "script/EncryptLuaLoader.h"
#include "script/LuaHeaders.h"
#include "script/LooseScriptIndex.h"
#include "script/LuaProfile.h"
#include "script/ScriptError.h"
#include "script/ScriptGlobals.h"
#include "script/ScriptLog.h"
#include "script/ScriptObjects.h"
#include "script/ScriptStop.h"
#include "script/bindings/Bindings.h"

namespace {

ScriptHost* g_instance = nullptr;

const char* const kConfigModules[] = {"scriptspak/engineconfig", "platform/platform", "scriptspak/device",
                                      "scriptspak/cn"};

// package.loaded as require sees it (the registry's copy, whatever scripts did to `package`).
void PushLoadedTable(lua_State* L) { lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED"); }

}  // namespace

ScriptHost* ScriptHost::GetSingleton() {
    if (!g_instance) {
        g_instance = new ScriptHost();
        g_instance->Init();
        eng::FrameDriver::shared()->setScriptReloadHook([](bool report) {
            if (g_instance) g_instance->HotUpdateAllScripts(report);
        });
    }
    return g_instance;
}

ScriptHost* ScriptHost::Existing() { return g_instance; }

void ScriptHost::DestroySingleton() {
    ScriptHost* host = g_instance;
    if (!host) return;
    // Objects dying from here on must not reach a host that is gone.
    if (eng::ScriptEngineManager::getScriptEngine() == host) eng::ScriptEngineManager::setScriptEngine(nullptr);
    host->Close();
    g_instance = nullptr;
    delete host;
}

ScriptHost::ScriptHost()
    : loader_(std::make_unique<EncryptLuaLoader>()),
      looseIndex_(std::make_unique<LooseScriptIndex>()),
      profiler_(std::make_unique<LuaProfile>()),
      glThread_(std::this_thread::get_id()) {}

ScriptHost::~ScriptHost() { Close(); }

void ScriptHost::Init() {
    searchPaths_.insert("scripts");
    state_ = luaL_newstate();
    if (!state_) {
        ScriptLogLine(1, "ScriptHost: cannot create the script state");
        return;
    }
    lua_State* L = state_;
    luaL_openlibs(L);
    AttachStoppableState(L);
    // Modules come from the search paths and the packages only: neither the
    // process environment (LUA_PATH) nor native modules on the system.
    lua_getglobal(L, "package");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);

    lua_pushcfunction(L, ScriptMessageHandler);
    messageHandlerRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
    OpenScriptGlobals(L);
    if (lua_cpcall(L, OpenScriptBindings, nullptr) != 0) {
        LUA_ERROR("[LUA ERROR] %s", ScriptErrorText(L, -1));
        lua_pop(L, 1);
    }
    profiler_->SetState(L);

    // What is loaded now stays loaded across HotUpdateAllScripts ("bit", "string", ...).
    PushLoadedTable(L);
    for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) {
        if (lua_type(L, -2) == LUA_TSTRING) initialModules_.insert(lua_tostring(L, -2));
    }
    lua_settop(L, 0);
}

bool ScriptHost::ReportClosed(const char* operation) {
    if (!closedNoticeLogged_) {
        closedNoticeLogged_ = true;
        char text[256];
        std::snprintf(text, sizeof text, "ScriptHost::%s called after Close; ignored", operation);
        ScriptLogLine(3, text);
    }
    return false;
}

void ScriptHost::PushMessageHandler() { lua_rawgeti(state_, LUA_REGISTRYINDEX, messageHandlerRef_); }

void ScriptHost::Close() {
    if (!state_) return;
    profiler_->End();
    loader_->Detach();
    closing_ = true;
    DetachStoppableState(state_);
    lua_close(state_);
    state_ = nullptr;
    closing_ = false;
}

void ScriptHost::removeScriptObjectByCCObject(eng::Ref* object) {
    if (!object || !state_ || closing_) return;
    // Scripts only ever see objects on the GL thread; objects dying on worker
    // threads were never handed to scripts, and the state is not theirs to touch.
    if (std::this_thread::get_id() != glThread_) return;
    ForgetScriptObject(state_, object);
}

void ScriptHost::LoadConfigFile() {
    if (!Usable("LoadConfigFile")) return;
    addSearchPath((resourceRoot_ + "/").c_str());
    // Drop the previous load so the scripts run again with their current values.
    PushLoadedTable(state_);
    for (const char* name : kConfigModules) {
        lua_pushnil(state_);
        lua_setfield(state_, -2, name);
    }
    lua_pop(state_, 1);
    for (const char* name : kConfigModules) CallFunctionDirectly("require", "s", name);
}

int ScriptHost::FirstLoader(const char* dir) {
    if (!Usable("FirstLoader")) return -1;
    AddLuaPath(dir);
    for (const std::string& path : searchPaths_) addSearchPath(path.c_str());
    InstallLooseScriptIndex(state_, looseIndex_.get());
    if (loader_->Init(this, state_, dir) != 0) return -1;
    mainModule_ = "main";
    sysToolModule_ = "systool/systool";
    return 0;
}

int ScriptHost::ReLoader(const char* dir) {
    if (!Usable("ReLoader")) return -1;
    InstallLooseScriptIndex(state_, looseIndex_.get());
    return loader_->Init(this, state_, dir);
}

void ScriptHost::AddLuaPath(const char* dir) {
    if (dir && *dir) searchPaths_.insert(dir);
}

void ScriptHost::addSearchPath(const char* dir) {
    if (!Usable("addSearchPath") || !dir) return;
    lua_State* L = state_;
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "path");
    const char* current = lua_tostring(L, -1);
    lua_pushfstring(L, "%s;%s/?.lua", current ? current : "", dir);
    lua_setfield(L, -3, "path");
    lua_pop(L, 2);
}

void ScriptHost::HotUpdateAllScripts(bool report) {
    if (!Usable("HotUpdateAllScripts")) return;
    looseIndex_->Refresh();  // the developer's edits to loose scripts count from here
    lua_State* L = state_;
    const int top = lua_gettop(L);
    PushLoadedTable(L);
    const int loaded = lua_gettop(L);
    // Clearing existing fields during a traversal is allowed.
    for (lua_pushnil(L); lua_next(L, loaded); lua_pop(L, 1)) {
        if (lua_type(L, -2) == LUA_TSTRING && initialModules_.count(lua_tostring(L, -2))) continue;
        lua_pushvalue(L, -2);
        lua_pushnil(L);
        lua_rawset(L, loaded);
    }
    lua_settop(L, top);
    if (mainModule_.empty()) return;

    const auto start = std::chrono::steady_clock::now();
    CallFunctionDirectly("require", "s", mainModule_.c_str());
    const auto cost =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    if (report) LUA_ERROR("Require MainFile Time Cost:%d", static_cast<int>(cost));
}

void ScriptHost::SetGcStepmul(int n) {
    if (!Usable("SetGcStepmul")) return;
    lua_gc(state_, LUA_GCSETSTEPMUL, n);
}

void ScriptHost::ErrorReport(const char* text) { LUA_ERROR("%s", text ? text : ""); }

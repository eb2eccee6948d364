#pragma once
// The one script state and the only door between native code and scripts.
// GL thread only. Every entry checks for a live state and returns its failure
// code once the state is closed.
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>

#include "eng/ScriptEngineProtocol.h"

struct lua_State;
extern "C" int lua_gettop(lua_State* L);
extern "C" void lua_settop(lua_State* L, int index);
class CCResSpriteAnimate;
class EncryptLuaLoader;
class LooseScriptIndex;
class LuaProfile;

class ScriptHost : public eng::ScriptEngineProtocol {
public:
    // Created and initialised on first use; registers itself as the frame
    // driver's script loader (the reload hook reaches HotUpdateAllScripts).
    static ScriptHost* GetSingleton();
    // Destroys the singleton (tests, engine teardown); the next GetSingleton makes a fresh state.
    static void DestroySingleton();

    // The live singleton, or null; never creates one.
    static ScriptHost* Existing();

    lua_State* GetState() const { return state_; }
    bool IsClosed() const { return state_ == nullptr; }

    // Engine slots. After Close() they do nothing and return 0 (-1 for the two executes of code).
    eng::ScriptType getScriptType() override { return eng::ScriptType::Lua; }
    // Empties the script's handles of a dying object (GL thread only; a few
    // table lookups per object).
    void removeScriptObjectByCCObject(eng::Ref* object) override;
    // Forgets the function registered under handler.
    void removeScriptHandler(int handler) override;
    // Runs code / the file at path with the message handler: 0 ok, -1 load or run error.
    int executeString(const char* code) override;
    int executeScriptFile(const char* path) override;
    int executeGlobalFunction(const char* name) override;
    // Calls the handler with dt; its integer result.
    int executeSchedule(int handler, float dt) override;
    // Calls a call action's handler with its target node (nil without one); its integer result.
    int executeCallFuncActionEvent(int handler, eng::Node* target) override;
    // Calls a control's event handler as f(event, control, point), point a new
    // table {x = ..., y = ...} the collector owns; its integer result.
    int executeControlEvent(int handler, int event, eng::Node* control, float x, float y) override;
    // Calls an edit box's handler as f(event, box) (format "In"); 0, or -1 when it raised.
    int executeEditBoxEvent(int handler, int event, eng::Node* box, const char* label) override;
    // The end of a packed-sprite animation's first cycle: calls the action's end
    // handler, when it has one, with the animation name; its result, or 0.
    int executeCCResCspriteAnimateEndEvent(CCResSpriteAnimate* action, const char* name);

    // Argument formats: one letter per argument ("i" int32, "I" uint32, "l" int64,
    // "L" uint64, "d" double, "b" bool as int, "s" const char*, "s#" const char* + int length;
    // handler calls also "n" eng::Node*, "o" eng::Ref*, "u" const ScriptUserValue*),
    // then ">" and one letter per result: "i" int32_t*, "I" uint32_t*, "l" int64_t*,
    // "L" uint64_t*, "d" double*, "b" bool*, "s" std::string*, "s#" char* buffer + size_t* capacity
    // (capacity in, copied length out; at most capacity-1 bytes plus a zero byte).
    // "s" results are copied whole into the std::string; "s#" with capacity 0 copies nothing
    // and writes 0. Numbers become integers truncated toward zero (NaN 0; 32-bit results wrap
    // modulo 2^32, 64-bit ones clamp). A wrong-typed result leaves its destination unchanged.
    // Every call leaves the stack at its entry height, on success and on error.
    // 0 success; 1 the global is not a function; -1 the call raised an error.
    // After Close(): 1.
    int CallFunctionDirectly(const char* name, const char* format, ...);
    int VCallFunctionDirectly(const char* name, const char* format, va_list args);
    // As CallFunctionInStackTop on the global; restores the stack height.
    int CallGlobalFunctionAdv(const char* name, const char* format, ...);
    // The function must be on top of the stack; it stays there (RestoreStackTop removes it).
    // 0 success, 1 no function (or closed), -1 error.
    int CallFunctionInStackTop(const char* label, const char* format, ...);
    int VCallFunctionInStackTop(const char* label, const char* format, va_list args);
    // For native callers that push their own arguments: calls the function below the
    // argc values on top with them and no result, failures reported as by
    // CallFunctionInStackTop. Function and values are consumed. 0 success, 1 no
    // function (or closed), -1 error.
    int CallWithPushedArguments(const char* label, int argc);
    void SaveStackTop() {
        if (Usable("SaveStackTop")) savedTop_ = lua_gettop(state_);
    }
    // Never grows the stack: a saved height above the current one means the
    // caller's pushes were already undone.
    void RestoreStackTop() {
        if (Usable("RestoreStackTop") && lua_gettop(state_) > savedTop_) lua_settop(state_, savedTop_);
    }
    // Pushes the function registered under handler: 1, or 0 when there is none
    // (then a nil is pushed, so the stack shape is the same and the call that
    // follows reports "not a function").
    int pushFunction(int handler);
    // With argc arguments pushed: calls the handler's function with them (one result),
    // consuming them. The result as an integer (number) or 0/1 (boolean), else 0.
    int executeFunctionByHandler(int handler, int argc);
    // The function lies below argc arguments; both are consumed and resultc results
    // left on the stack on success. Returns the lua_pcall status (the error value is
    // popped), 1 when no function is there (function slot and arguments popped).
    int PCallFunction(int argc, int resultc);
    // Pushes the global; the new stack height (0 after Close()).
    int pushLuaGlobal(const char* name);
    // Pushes the table registered under ref and then its raw field key (two nils for an
    // unknown ref); the new height (0 after Close()).
    int PushMemberInTableHandle(int ref, const char* key);
    void RemoveTableHandle(int ref);

    // Path formats: one letter per key ("s" string, "i" int; the first is "s"),
    // then ">" and the value letter as for results above ("s" std::string*,
    // "s#" char* + size_t*). getLuaVariable: 0 ok, 1 failure (destination unchanged).
    int getLuaVariable(const char* format, ...);
    // Creates missing tables on the way. Values as for arguments. 0 ok, 1 bad format.
    int setLuaVariable(const char* format, ...);

    // Configuration and loading.
    void SetResourceRoot(const std::string& root) { resourceRoot_ = root; }
    const std::string& GetResourceRoot() const { return resourceRoot_; }
    // Requires the four configuration scripts from the resource root, clearing
    // them from package.loaded first so their current values apply.
    void LoadConfigFile();
    // Adds dir to the search paths, appends every search path to package.path
    // and installs the package loader: 0 (main module names set) or -1.
    int FirstLoader(const char* dir);
    // Re-reads the packages and appends one more package loader: 0 or -1.
    int ReLoader(const char* dir);
    // Adds dir to the search-path set (used by the next FirstLoader).
    void AddLuaPath(const char* dir);
    // package.path = package.path .. ";" .. dir .. "/?.lua"
    void addSearchPath(const char* dir);
    const std::set<std::string>& SearchPaths() const { return searchPaths_; }
    // The package.loaded keys present when initialisation ended (kept by HotUpdateAllScripts).
    const std::set<std::string>& InitialModules() const { return initialModules_; }
    EncryptLuaLoader* GetLoader() const { return loader_.get(); }
    LuaProfile* GetProfiler() const { return profiler_.get(); }
    // Clears the package.loaded entries scripts added (initialisation's stay),
    // then requires the main module again if one is set.
    void HotUpdateAllScripts(bool report);
    const std::string& MainModuleName() const { return mainModule_; }
    const std::string& SystemToolModuleName() const { return sysToolModule_; }

    // lua_gc(LUA_GCSETSTEPMUL, n).
    void SetGcStepmul(int n);
    void SetGcStepData(int n) { gcStepData_ = n; }
    void SetGcFrameTime(float t) { gcFrameTime_ = t; }
    void SetCollectTime(float t) { gcCollectTime_ = t; }
    int GetGcStepData() const { return gcStepData_; }
    float GetGcFrameTime() const { return gcFrameTime_; }
    float GetCollectTime() const { return gcCollectTime_; }

    // Cookie store forwarding (the cookie store itself comes later).
    void SetCookiePath(const std::string& path) { cookiePath_ = path; }
    const std::string& GetCookiePath() const { return cookiePath_; }

    // LUA_ERROR with text as the message (never as a format).
    void ErrorReport(const char* text);
    // Stops the profiler and closes the state. Idempotent.
    void Close();

private:
    ScriptHost();
    ~ScriptHost() override;
    void Init();
    // False (logging once) when the state is closed.
    bool Usable(const char* operation) { return (state_ && !closing_) || ReportClosed(operation); }
    bool ReportClosed(const char* operation);
    // Pushes the message handler of protected calls (kept in the registry, not re-created per call).
    __attribute__((visibility("hidden"))) void PushMessageHandler();
    // The bodies of the variadic calls (not exported: direct calls on the hot path).
    __attribute__((visibility("hidden"))) int CallPreparedFunction(const char* label, int functionIndex,
                                                                   const char* format, va_list* args, bool objects);
    __attribute__((visibility("hidden"))) int CallInStackTop(const char* label, const char* format, va_list* args);
    __attribute__((visibility("hidden"))) int CallDirectly(const char* name, const char* format, va_list* args);

    int gcStepData_ = 0;
    float gcFrameTime_ = 0;
    float gcCollectTime_ = 0;
    lua_State* state_ = nullptr;
    int savedTop_ = 0;
    int messageHandlerRef_ = 0;
    std::string mainModule_;
    std::string sysToolModule_;
    std::set<std::string> searchPaths_;
    std::set<std::string> initialModules_;
    std::unordered_set<std::string> missingReported_;  // globals reported as not a function
    std::string resourceRoot_;
    std::string cookiePath_;
    std::unique_ptr<EncryptLuaLoader> loader_;
    std::unique_ptr<LooseScriptIndex> looseIndex_;
    std::unique_ptr<LuaProfile> profiler_;
    std::thread::id glThread_;
    bool closing_ = false;
    bool closedNoticeLogged_ = false;
};

// A script type name and an object, pushed by the "u" argument letter.
struct ScriptUserValue {
    const char* typeName;
    void* object;
};

// Reports a script error: log level 1, optional message box, upload once per distinct text
// (digest: MD5 of the text and its zero byte; GET to LogConfig::g_error_http_url with the
// field "error_msg" when LogConfig::g_http_log is set). Texts from scripts or the network
// go in as data: LUA_ERROR("%s", text).
void LUA_ERROR(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ResService for scripts: ResService:sharedResService() (or with "."), then
// every configuration and query function as a method called with ":" on the
// service (or on the class table). Native output parameters become results in
// their order, containers become arrays of path strings, and a bad argument
// gives nil and one level-3 line instead of a script error.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "resource/MemTool.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResService.h"
#include "script/ScriptLog.h"
#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"

namespace {

// Used for registration, for pushing the service and for finding the class's metatable in Self.
// All three have to agree, or every call with the class table is refused.
constexpr const char* kType = "ResService";
// More threads than this is a script mistake, not a configuration.
constexpr int kMaxThreadCount = 64;

// Logs a refused call (level 3) and gives the script its nil.
int BadArgument(lua_State* L, const char* method, const char* detail) {
    // snprintf cuts a longer message to 255 bytes and still terminates it, so a long detail cannot
    // overrun the buffer. The function returns 1, the number of Lua results, so a wrapper can
    // return its value directly.
    char line[256];
    std::snprintf(line, sizeof line, "ResService:%s bad argument: %s", method, detail);
    ScriptLogLine(3, line);
    lua_pushnil(L);
    return 1;
}

// The service the method was called on: the service itself or the class table.
ResService* Self(lua_State* L) {
    // tolua uses the class table as the metatable registered under the type name, so comparing by
    // raw identity accepts exactly that table and turns down other tables a script might pass.
    if (lua_istable(L, 1)) {
        luaL_getmetatable(L, kType);
        const bool classTable = lua_rawequal(L, 1, -1) != 0;
        // Removes the metatable again so that the stack holds only the script's arguments when the
        // wrapper reads them.
        lua_pop(L, 1);
        return classTable ? ResService::sharedResService() : nullptr;
    }
    ResService* service = ToScriptObjectAs<ResService>(L, 1);
    // A handle is accepted only while it points to the service that Existing() reports. A handle
    // left over from anything else gives null, and the wrapper then refuses the call.
    return service && service == ResService::Existing() ? service : nullptr;
}

// A method's service and its string arguments, checked in one place.
struct Call {
    // A wrapper builds its Call first and tests ok() before anything else, because service is null
    // when Self found no service. The refuse functions return the result count, so "return
    // call.refuse(...)" both answers the script and ends the wrapper.
    lua_State* L;
    const char* method;
    ResService* service = nullptr;

    Call(lua_State* state, const char* name) : L(state), method(name), service(Self(state)) {}
    bool ok() const { return service != nullptr; }
    int refuse(const char* detail) const { return BadArgument(L, method, detail); }
    // The usual cause is "." in place of ":", which moves the arguments down by one: in
    // ResService.IsFileExist("a") the path sits at index 1, where the service is expected.
    int refuseSelf() const { return refuse("call it with \":\" on the service"); }
    // The string at index into out; false when it is not a string.
    bool text(int index, std::string* out) const {
        // The length is taken along so that a string with zero bytes inside is copied whole. out
        // is not touched when the argument is refused.
        size_t length = 0;
        const char* value = StringArgument(L, index, &length);
        if (!value) return false;
        out->assign(value, length);
        return true;
    }
    // A thread count at index: a number from 0 to kMaxThreadCount.
    bool count(int index, int* out) const {
        if (!IsNumberArgument(L, index)) return false;
        const double value = lua_tonumber(L, index);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // Checking before the cast also keeps out values an int cannot hold. The cast drops the
        // fraction: 2.9 gives 2 threads, while 64.5 is refused because it is above the limit.
        if (!(value >= 0 && value <= kMaxThreadCount)) return false;
        *out = static_cast<int>(value);
        return true;
    }
};

// Leaves one new table on top of the stack, ready to be the wrapper's single result. An empty
// vector gives an empty table, not nil, so a script can tell "nothing to list" from a refused
// call.
void PushStringArray(lua_State* L, const std::vector<std::string>& items) {
    lua_createtable(L, static_cast<int>(items.size()), 0);
    // Lua arrays start at 1.
    int index = 1;
    for (const std::string& item : items) {
        lua_pushlstring(L, item.data(), item.size());
        // lua_rawseti pops the string it stores, so the table is at -2 again for the next item.
        lua_rawseti(L, -2, index++);
    }
}

// The strings of the array at index; false when it is not an array of strings.
bool StringArray(lua_State* L, int index, std::vector<std::string>* out) {
    // Appends to out as it goes. For {"a", true} it adds "a", then fails on true and returns
    // false, so on failure out may hold part of the list and the caller must not use it. An empty
    // table succeeds and adds nothing.
    if (!lua_istable(L, index)) return false;
    const int count = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, i);
        size_t length = 0;
        const char* item = StringArgument(L, -1, &length);
        // Copied before the pop: the pointer belongs to the Lua string, which may be collected
        // once it is off the stack.
        if (item) out->emplace_back(item, length);
        // Popped before the failure test, so both ways out of the loop leave the stack as it was.
        lua_pop(L, 1);
        if (!item) return false;
    }
    return true;
}

int w_sharedResService(lua_State* L) {
    // Reads no arguments, which is why it works with "." as well as with ":".
    PushScriptObjectAs(L, ResService::sharedResService(), kType);
    return 1;
}

// --- Roots ---

template <void (ResService::*Set)(const std::string&)>
int SetRoot(lua_State* L, const char* method) {
    // Shared body of the three root setters; the setter is a template argument and method is only
    // used in the log line. Success gives no result, a refused call gives nil.
    Call call(L, method);
    std::string path;
    // Tested before the path so that a call made with "." is reported as such, not as a missing
    // path.
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &path)) return call.refuse("path is not a string");
    (call.service->*Set)(path);
    return 0;
}

int w_SetGameRootPath(lua_State* L) {
    return SetRoot<&ResService::SetGameRootPath>(L, "SetGameRootPath");
}
int w_SetGameTempRootPath(lua_State* L) {
    return SetRoot<&ResService::SetGameTempRootPath>(L, "SetGameTempRootPath");
}
int w_SetRemoteUrlPath(lua_State* L) {
    return SetRoot<&ResService::SetRemoteUrlPath>(L, "SetRemoteUrlPath");
}

// --- Packs ---

// AddXxxFilePack(roots, name): true when added, false when that pack was refreshed.
template <bool (ResService::*Add)(const std::string&, const std::string&)>
int AddPack(lua_State* L, const char* method) {
    // Shared body of the three pack functions: argument 2 is the roots string and argument 3 the
    // pack's name.
    Call call(L, method);
    std::string roots;
    std::string name;
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &roots)) return call.refuse("roots is not a string");
    // The name must not be empty because other calls, such as QueryVersionInfo and
    // CheckNeedUpdateFiles, find a pack by it. An empty roots string is passed on to the service.
    if (!call.text(3, &name) || name.empty()) return call.refuse("name is not a non-empty string");
    lua_pushboolean(L, (call.service->*Add)(roots, name));
    return 1;
}

int w_AddRawFilePack(lua_State* L) { return AddPack<&ResService::AddRawFilePack>(L, "AddRawFilePack"); }
int w_AddSqliteFilePack(lua_State* L) { return AddPack<&ResService::AddSqliteFilePack>(L, "AddSqliteFilePack"); }
int w_AddDevelopFilePack(lua_State* L) {
    return AddPack<&ResService::AddDevelopFilePack>(L, "AddDevelopFilePack");
}

// --- Paths ---

int w_GetAbsolutePath(lua_State* L) {
    Call call(L, "GetAbsolutePath");
    std::string path;
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &path)) return call.refuse("path is not a string");
    const std::string absolute = call.service->GetAbsolutePath(path);
    // Lua makes its own copy of the bytes, so the local string may go away when the function
    // returns.
    lua_pushlstring(L, absolute.data(), absolute.size());
    return 1;
}

int w_IsFileExist(lua_State* L) {
    Call call(L, "IsFileExist");
    std::string path;
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &path)) return call.refuse("path is not a string");
    // A refused call gives nil, which a script's plain "if" treats like false; only the log line
    // or a test against nil tells the two apart.
    lua_pushboolean(L, call.service->IsFileExist(path));
    return 1;
}

// ReadFile(p) -> the bytes as a string, read through the packs as a local load
// reads them; nil and one level-3 line when there are none to give.
int w_ReadFile(lua_State* L) {
    Call call(L, "ReadFile");
    std::string path;
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &path)) return call.refuse("path is not a string");
    ResLoadInfo read;
    std::string why;
    switch (call.service->ReadFileNow(path, read)) {
        case ResService::ReadNowResult::kRead:
            lua_pushlstring(L, read.data ? reinterpret_cast<const char*>(read.data) : "", read.len);
            MemTool::FreeResLoadInfo(read);
            return 1;
        case ResService::ReadNowResult::kNoPack: why = "no pack owns the path"; break;
        case ResService::ReadNowResult::kNotRead: why = "not found in its pack"; break;
        case ResService::ReadNowResult::kTooLarge:
            why = "larger than the limit of " + std::to_string(ResService::kMaxReadBytes) + " bytes";
            break;
    }
    char line[512];
    std::snprintf(line, sizeof line, "ResService:ReadFile [%s]: %s", path.c_str(), why.c_str());
    ScriptLogLine(3, line);
    lua_pushnil(L);
    return 1;
}

// The record of a path argument; false when the path is not a string or too long.
bool PathInfoArgument(const Call& call, int index, RealPathInfo* info) {
    std::string path;
    if (!call.text(index, &path)) return false;
    *info = ResService::GetRealPathInfo(path);
    // An empty path in the record is the only sign of failure looked at here, so an argument whose
    // record comes back without a path is refused, whatever the reason.
    return info->path[0] != '\0';
}

// GetRealPathInfo(p) -> normalized path, hash0, hash1, hash2.
int w_GetRealPathInfo(lua_State* L) {
    Call call(L, "GetRealPathInfo");
    RealPathInfo info;
    if (!call.ok()) return call.refuseSelf();
    if (!PathInfoArgument(call, 2, &info)) return call.refuse("path is not a string of at most 255 bytes");
    // The count returned below has to match these pushes: the path first, then the three hash
    // parts in order.
    lua_pushstring(L, info.path);
    lua_pushnumber(L, info.hash.hash0);
    lua_pushnumber(L, info.hash.hash1);
    lua_pushnumber(L, info.hash.hash2);
    return 4;
}

// FindExpectFilePack(p) -> the owning pack's name, or nil.
int w_FindExpectFilePack(lua_State* L) {
    Call call(L, "FindExpectFilePack");
    RealPathInfo info;
    if (!call.ok()) return call.refuseSelf();
    if (!PathInfoArgument(call, 2, &info)) return call.refuse("path is not a string of at most 255 bytes");
    // The pack is only looked at here: the script gets a copy of its name, never the pointer. A
    // path without an owner gives nil without a log line, unlike a bad argument.
    BaseFilePack* pack = call.service->FindExpectFilePack(info);
    if (pack)
        lua_pushlstring(L, pack->GetName().data(), pack->GetName().size());
    else
        lua_pushnil(L);
    return 1;
}

// --- Versions ---

// QueryFileVersion(p) -> remote, local.
int w_QueryFileVersion(lua_State* L) {
    Call call(L, "QueryFileVersion");
    std::string path;
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &path)) return call.refuse("path is not a string");
    int remote = 0;
    int local = 0;
    // The lookup fills both numbers through references. When it fails they are not pushed; the
    // script gets a single nil and a log line, so its second result is nil as well.
    if (!call.service->QueryFileVersion(path, remote, local)) return call.refuse("no pack owns the path");
    lua_pushnumber(L, remote);
    lua_pushnumber(L, local);
    return 2;
}

// QueryVersionInfo(pack, p) -> remote, local.
int w_QueryVersionInfo(lua_State* L) {
    Call call(L, "QueryVersionInfo");
    std::string pack;
    std::string path;
    if (!call.ok()) return call.refuseSelf();
    // One message covers both arguments; the path is not read when the pack name is already bad.
    if (!call.text(2, &pack) || !call.text(3, &path)) return call.refuse("needs a pack name and a path");
    int remote = 0;
    int local = 0;
    // Here a failed query is reported as an unknown pack name, since the script chose the pack
    // itself. In QueryFileVersion the service finds the pack from the path.
    if (!call.service->QueryVersionInfo(pack, path, remote, local)) return call.refuse("no such pack");
    lua_pushnumber(L, remote);
    lua_pushnumber(L, local);
    return 2;
}

// UpdateVersionInfo(pack, p, version) -> true when the row was written.
int w_UpdateVersionInfo(lua_State* L) {
    Call call(L, "UpdateVersionInfo");
    std::string pack;
    std::string path;
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &pack) || !call.text(3, &path) || !IsNumberArgument(L, 4))
        return call.refuse("needs a pack name, a path and a version");
    // Lua numbers are doubles, so the version is converted to a 32-bit integer before it goes to
    // the service.
    int version = NumberToInt32(lua_tonumber(L, 4));
    // The service call needs a fourth int argument; its value is not passed to the script.
    int unused = 0;
    lua_pushboolean(L, call.service->UpdateVersionInfo(pack, path, version, unused));
    return 1;
}

// CheckNeedUpdateFiles(pack) -> the paths to fetch, or nil when the pack's list has no names.
int w_CheckNeedUpdateFiles(lua_State* L) {
    Call call(L, "CheckNeedUpdateFiles");
    std::string pack;
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &pack)) return call.refuse("pack name is not a string");
    // Checked separately so that a wrong pack name is logged. Without it, an unknown pack and a
    // pack whose list has no names could both end in the same silent nil below.
    if (!call.service->GetFilePack(pack)) return call.refuse("no such pack");
    std::vector<RealPathInfo> files;
    // Nil and an empty table mean different things to the script: nil says the check could not be
    // made from the pack's list, an empty table says that no file has to be fetched.
    if (!call.service->CheckNeedUpdateFiles(pack, files)) {
        lua_pushnil(L);
        return 1;
    }
    std::vector<std::string> paths;
    paths.reserve(files.size());
    // Only the path of each record is handed over; the hashes stay on the native side.
    for (const RealPathInfo& file : files) paths.emplace_back(file.path);
    PushStringArray(L, paths);
    return 1;
}

// BathEnsureFileList(array) -> the paths that must be fetched (each once, sorted).
int w_BathEnsureFileList(lua_State* L) {
    Call call(L, "BathEnsureFileList");
    std::vector<std::string> paths;
    if (!call.ok()) return call.refuseSelf();
    if (!StringArray(L, 2, &paths)) return call.refuse("not an array of paths");
    std::vector<std::string> out;
    // Building the set sorts the paths by their bytes and drops duplicates before the service sees
    // them: {"b", "a", "b"} goes in as "a", "b".
    call.service->BathEnsureFileList(std::set<std::string>(paths.begin(), paths.end()), out);
    PushStringArray(L, out);
    return 1;
}

// BathEnsureFileList2(array) -> the same, in the order given.
int w_BathEnsureFileList2(lua_State* L) {
    Call call(L, "BathEnsureFileList2");
    std::vector<std::string> paths;
    if (!call.ok()) return call.refuseSelf();
    if (!StringArray(L, 2, &paths)) return call.refuse("not an array of paths");
    std::vector<std::string> out;
    // The vector goes in unchanged, so the service sees the script's order and its duplicates:
    // {"b", "a", "b"} stays three entries.
    call.service->BathEnsureFileList2(paths, out);
    PushStringArray(L, out);
    return 1;
}

// --- Threads ---

template <void (ResService::*Action)()>
int Run(lua_State* L, const char* method) {
    // Shared body for service functions that take no arguments and return nothing. Extra script
    // arguments are ignored.
    Call call(L, method);
    if (!call.ok()) return call.refuseSelf();
    (call.service->*Action)();
    return 0;
}

template <void (ResService::*Action)(int)>
int RunWithCount(lua_State* L, const char* method) {
    // Like Run, but for functions that take a thread count. The count is required: leaving it out
    // is refused rather than replaced by a default.
    Call call(L, method);
    int count = 0;
    if (!call.ok()) return call.refuseSelf();
    if (!call.count(2, &count)) return call.refuse("count is not a number from 0 to 64");
    (call.service->*Action)(count);
    return 0;
}

int w_Start(lua_State* L) { return Run<&ResService::Start>(L, "Start"); }

// Refused from inside a handler: the delivery that called it still walks the requests.
int w_Stop(lua_State* L) {
    Call call(L, "Stop");
    if (!call.ok()) return call.refuseSelf();
    // The service pointer is used here, so this test has to come after ok().
    if (call.service->IsInCallback()) return call.refuse("not from inside a load handler");
    call.service->Stop();
    return 0;
}

int w_StartHttpThread(lua_State* L) { return RunWithCount<&ResService::StartHttpThread>(L, "StartHttpThread"); }
int w_StopHttpThread(lua_State* L) { return Run<&ResService::StopHttpThread>(L, "StopHttpThread"); }
int w_StartHttpProprityThread(lua_State* L) {
    return RunWithCount<&ResService::StartHttpProprityThread>(L, "StartHttpProprityThread");
}
int w_StopHttpProprityThread(lua_State* L) {
    return Run<&ResService::StopHttpProprityThread>(L, "StopHttpProprityThread");
}
int w_ReSetHttpThreadNums(lua_State* L) {
    return RunWithCount<&ResService::ReSetHttpThreadNums>(L, "ReSetHttpThreadNums");
}
int w_StopResourceLoad(lua_State* L) { return Run<&ResService::StopResourceLoad>(L, "StopResourceLoad"); }

// update(dt): refused from inside a load handler, which runs inside update already.
int w_update(lua_State* L) {
    Call call(L, "update");
    if (!call.ok()) return call.refuseSelf();
    // Without this a handler could start a second update while the first one is still delivering.
    if (call.service->IsInCallback()) return call.refuse("not from inside a load handler");
    // A missing dt counts as 0, so the update still runs but no time passes for it.
    call.service->update(static_cast<float>(NumberArgument(L, 2, 0)));
    return 0;
}

// --- Download statistics ---

int w_NotifyForDownSizeChange(lua_State* L) {
    Call call(L, "NotifyForDownSizeChange");
    if (!call.ok()) return call.refuseSelf();
    if (!IsNumberArgument(L, 2)) return call.refuse("bytes is not a number");
    // The byte count becomes a 64-bit integer, so sizes beyond 2 GB fit. A Lua number holds whole
    // values exactly up to 2^53.
    call.service->NotifyForDownSizeChange(NumberToInt64(lua_tonumber(L, 2)));
    return 0;
}

int w_ResetCalculateData(lua_State* L) { return Run<&ResService::ResetCalculateData>(L, "ResetCalculateData"); }

// Value is the getter's return type and has to match it exactly, because it is part of the member
// pointer's type. The result is pushed as a double, so a uint64_t above 2^53 is rounded:
// 9007199254740993 reaches the script as 9007199254740992.
template <class Value, Value (ResService::*Get)() const>
int PushStatistic(lua_State* L, const char* method) {
    Call call(L, method);
    if (!call.ok()) return call.refuseSelf();
    lua_pushnumber(L, static_cast<lua_Number>((call.service->*Get)()));
    return 1;
}

int w_GetCurrentSpeed(lua_State* L) {
    return PushStatistic<double, &ResService::GetCurrentSpeed>(L, "GetCurrentSpeed");
}
int w_GetGloablSpeed(lua_State* L) { return PushStatistic<double, &ResService::GetGloablSpeed>(L, "GetGloablSpeed"); }
int w_GetCurrentDownSize(lua_State* L) {
    return PushStatistic<uint64_t, &ResService::GetCurrentDownSize>(L, "GetCurrentDownSize");
}

// --- Difference sources ---

// AddDiffSouceInfo{path = , md5 = , size = , priority = }: path is required.
int w_AddDiffSouceInfo(lua_State* L) {
    Call call(L, "AddDiffSouceInfo");
    if (!call.ok()) return call.refuseSelf();
    if (!lua_istable(L, 2)) return call.refuse("not a table {path, md5, size, priority}");
    DiffSourceInfo info;
    // The four reads stack up in this order, which fixes the indices used below: path at -4, md5
    // at -3, size at -2 and priority at -1. Adding a field shifts them all.
    lua_getfield(L, 2, "path");
    lua_getfield(L, 2, "md5");
    lua_getfield(L, 2, "size");
    lua_getfield(L, 2, "priority");
    const bool hasPath = call.text(-4, &info.path) && !info.path.empty();
    // A missing md5 is allowed and leaves info.md5 as it was constructed, but an md5 of the wrong
    // type is refused. With {path = "a"} alone, size and priority fall back to 0 and the entry is
    // accepted.
    const bool md5Ok = lua_isnil(L, -3) || call.text(-3, &info.md5);
    info.size = IntArgument(L, -2, 0);
    info.priority = IntArgument(L, -1, 0);
    // Everything is copied into info by now. Popping before the test keeps the stack the same for
    // the refused and the accepted case.
    lua_pop(L, 4);
    if (!hasPath || !md5Ok) return call.refuse("path (and md5, when given) must be strings");
    call.service->AddDiffSouceInfo(info);
    return 0;
}

// GetDiffSouceInfo(path) -> {path, md5, size, priority}, or nil.
int w_GetDiffSouceInfo(lua_State* L) {
    Call call(L, "GetDiffSouceInfo");
    std::string path;
    if (!call.ok()) return call.refuseSelf();
    if (!call.text(2, &path)) return call.refuse("path is not a string");
    DiffSourceInfo info;
    // An unknown path is a normal answer, so it gives nil without a log line.
    if (!call.service->GetDiffSouceInfo(path, info)) {
        lua_pushnil(L);
        return 1;
    }
    // No array part and room for four named fields. Each lua_setfield pops its value, so the table
    // is at -2 for every one of them.
    lua_createtable(L, 0, 4);
    lua_pushlstring(L, info.path.data(), info.path.size());
    lua_setfield(L, -2, "path");
    lua_pushlstring(L, info.md5.data(), info.md5.size());
    lua_setfield(L, -2, "md5");
    lua_pushnumber(L, info.size);
    lua_setfield(L, -2, "size");
    lua_pushnumber(L, info.priority);
    lua_setfield(L, -2, "priority");
    return 1;
}

int w_DiffentSourceInfoClean(lua_State* L) {
    return Run<&ResService::DiffentSourceInfoClean>(L, "DiffentSourceInfoClean");
}

}  // namespace

void OpenResServiceBinding(lua_State* L) {
    // No engine base: a script must not be able to release the singleton.
    OpenSingleClassModule(L, kType, "",
                          {{"sharedResService", w_sharedResService},
                          {"SetGameRootPath", w_SetGameRootPath},
                          {"SetGameTempRootPath", w_SetGameTempRootPath},
                          {"SetRemoteUrlPath", w_SetRemoteUrlPath},
                          {"AddRawFilePack", w_AddRawFilePack},
                          {"AddSqliteFilePack", w_AddSqliteFilePack},
                          {"AddDevelopFilePack", w_AddDevelopFilePack},
                          {"GetAbsolutePath", w_GetAbsolutePath},
                          {"IsFileExist", w_IsFileExist},
                          {"ReadFile", w_ReadFile},
                          {"GetRealPathInfo", w_GetRealPathInfo},
                          {"FindExpectFilePack", w_FindExpectFilePack},
                          {"QueryFileVersion", w_QueryFileVersion},
                          {"QueryVersionInfo", w_QueryVersionInfo},
                          {"UpdateVersionInfo", w_UpdateVersionInfo},
                          {"CheckNeedUpdateFiles", w_CheckNeedUpdateFiles},
                          {"BathEnsureFileList", w_BathEnsureFileList},
                          {"BathEnsureFileList2", w_BathEnsureFileList2},
                          {"Start", w_Start},
                          {"Stop", w_Stop},
                          {"StartHttpThread", w_StartHttpThread},
                          {"StopHttpThread", w_StopHttpThread},
                          {"StartHttpProprityThread", w_StartHttpProprityThread},
                          {"StopHttpProprityThread", w_StopHttpProprityThread},
                          {"ReSetHttpThreadNums", w_ReSetHttpThreadNums},
                          {"StopResourceLoad", w_StopResourceLoad},
                          {"NotifyForDownSizeChange", w_NotifyForDownSizeChange},
                          {"ResetCalculateData", w_ResetCalculateData},
                          {"GetCurrentSpeed", w_GetCurrentSpeed},
                          {"GetGloablSpeed", w_GetGloablSpeed},
                          {"GetCurrentDownSize", w_GetCurrentDownSize},
                          {"AddDiffSouceInfo", w_AddDiffSouceInfo},
                          {"GetDiffSouceInfo", w_GetDiffSouceInfo},
                          {"DiffentSourceInfoClean", w_DiffentSourceInfoClean},
                          {"update", w_update}});
}

// CCEngineScriptHelp: the scripts' door to asynchronous resource loads and HTTP
// requests through the resource service. Every function works the same called
// on a helper from create() or on the class table. A request the service takes
// returns its id and calls the handler once, inside the service's update; a
// refused request returns -1, logs one level-1 line and never calls the handler.
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "eng/Ref.h"
#include "resource/HttpRequestInfo.h"
#include "resource/PathTool.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResService.h"
#include "script/ScriptLog.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "script/bindings/ScriptLoadListener.h"

namespace {

constexpr const char* kType = "CCEngineScriptHelp";
constexpr size_t kMaxPathLength = 255;
constexpr size_t kMaxUrlLength = 255;
constexpr size_t kMaxFileNameLength = 63;
constexpr size_t kMaxKeyLength = 63;
constexpr size_t kMaxValueLength = 511;
constexpr int kMaxRetryLimit = 6;
constexpr lua_Number kRefused = -1;

// Holds nothing: the helper exists so scripts can keep the object the shell's
// scripts are written against.
class EngineScriptHelp final : public eng::Ref {
public:
    static EngineScriptHelp* create() {
        auto* helper = new EngineScriptHelp();
        helper->autorelease();
        return helper;
    }
    const char* ScriptTypeName() const override { return kType; }
};

// The first real argument: past the helper or the class table when called with ":".
int FirstArg(lua_State* L) {
    const int type = lua_type(L, 1);
    return type == LUA_TTABLE || type == LUA_TUSERDATA ? 2 : 1;
}

// Logs why a call was refused (level 1) and returns its -1.
int Refuse(lua_State* L, const char* function, const char* reason) {
    char line[256];
    std::snprintf(line, sizeof line, "CCEngineScriptHelp:%s refused: %s", function, reason);
    ScriptLogLine(1, line);
    lua_pushnumber(L, kRefused);
    return 1;
}

void Warn(const char* function, const char* what) {
    char line[256];
    std::snprintf(line, sizeof line, "CCEngineScriptHelp:%s %s", function, what);
    ScriptLogLine(3, line);
}

// A text argument of at most maxLength bytes and without zero bytes; null otherwise.
const char* BoundedText(lua_State* L, int index, size_t maxLength, std::string* out) {
    size_t length = 0;
    const char* text = StringArgument(L, index, &length);
    if (!text || length > maxLength || std::char_traits<char>::length(text) != length) return nullptr;
    out->assign(text, length);
    return text;
}

// retry_limit: 0 when absent, at most 6.
ResHttpRetryType RetryArgument(lua_State* L, int index) {
    int retry = IntArgument(L, index, 0);
    if (retry < 0) retry = 0;
    if (retry > kMaxRetryLimit) retry = kMaxRetryLimit;
    return static_cast<ResHttpRetryType>(retry);
}

// True for "" or 32 hex digits; the digest comes back in lower case.
bool Md5Argument(lua_State* L, int index, std::string* md5) {
    md5->clear();
    if (lua_isnoneornil(L, index)) return true;
    size_t length = 0;
    const char* text = StringArgument(L, index, &length);
    if (!text) return false;
    if (length == 0) return true;
    if (length != 32) return false;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) return false;
        md5->push_back(static_cast<char>(std::tolower(c)));
    }
    return true;
}

void PushRequestId(lua_State* L, uint64_t id) {
    // Ids are 32-bit counters sign-extended; as a signed value they are exact in a double.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(id)));
}

// Splits the last component off the path of url: "http://h:1/a/b.php" gives "b.php";
// a URL without a path gives "".
std::string UrlFileName(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = url.find('/', hostStart);
    if (pathStart == std::string::npos) return {};
    return url.substr(url.rfind('/') + 1);
}

// The parameter table at index as sorted pairs; null reason when it is acceptable.
const char* ParamsArgument(lua_State* L, int index, std::map<std::string, std::string>* pairs) {
    if (lua_isnoneornil(L, index)) return nullptr;
    if (!lua_istable(L, index)) return "params is not a table";
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        std::string key;
        std::string value;
        if (lua_type(L, -2) != LUA_TSTRING) {
            lua_pop(L, 2);
            return "a parameter key is not a string";
        }
        const int valueType = lua_type(L, -1);
        if (valueType != LUA_TSTRING && valueType != LUA_TNUMBER) {
            lua_pop(L, 2);
            return "a parameter value is not a string or a number";
        }
        if (!BoundedText(L, -2, kMaxKeyLength, &key)) {
            lua_pop(L, 2);
            return "a parameter key is longer than 63 bytes";
        }
        // A copy, so turning a number into text leaves the table as it was.
        lua_pushvalue(L, -1);
        lua_tostring(L, -1);
        const bool fits = BoundedText(L, -1, kMaxValueLength, &value) != nullptr;
        lua_pop(L, 2);
        if (!fits) {
            lua_pop(L, 1);
            return "a parameter value is longer than 511 bytes";
        }
        (*pairs)[key] = value;
        if (pairs->size() > static_cast<size_t>(HttpRequestInfo::kMaxPairs)) {
            lua_pop(L, 1);
            return "more than 10 parameters";
        }
    }
    return nullptr;
}

// The URL and parameters of a plain request in info; null reason when they fit.
const char* BuildHttpRequest(lua_State* L, int urlIndex, int paramsIndex, HttpRequestInfo* info) {
    ResetHttpRequestInfo(*info);
    if (lua_isnoneornil(L, urlIndex)) return "no url";
    std::string url;
    if (!BoundedText(L, urlIndex, kMaxUrlLength, &url)) return "url is not a text of at most 255 bytes";
    const std::string fileName = UrlFileName(url);
    if (fileName.size() > kMaxFileNameLength) return "the file name of the url is longer than 63 bytes";
    std::map<std::string, std::string> pairs;
    if (const char* reason = ParamsArgument(L, paramsIndex, &pairs)) return reason;
    SetHttpRequestUrl(*info, url.c_str());
    SetHttpRequestFileName(*info, fileName.c_str());
    for (const auto& [key, value] : pairs) AddHttpRequestPair(*info, key.c_str(), value.c_str());
    return nullptr;
}

// timeout_ms: honoured when it is a number >= 0; -1 (unset) otherwise.
int32_t TimeoutArgument(lua_State* L, int index) {
    if (!IsNumberArgument(L, index)) return -1;
    const double timeout = lua_tonumber(L, index);
    return timeout >= 0 ? NumberToInt32(timeout < 2147483647.0 ? timeout : 2147483647.0) : -1;
}

// savePath, relative to the resource root: trailing slashes trimmed, no "..",
// not absolute. The file it names, or null with the reason.
const char* SavePathArgument(lua_State* L, int index, std::string* file) {
    std::string path;
    if (!BoundedText(L, index, kMaxPathLength, &path)) return "savePath is not a text of at most 255 bytes";
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    if (path.empty()) return "savePath is empty";
    if (path.find("..") != std::string::npos) return "savePath contains \"..\"";
    if (path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':'))
        return "savePath is absolute";
    const std::string normalized = PathTool::NormalizePath(path);
    if (normalized.empty()) return "savePath is too long";
    *file = ResService::sharedResService()->GetAbsolutePath(normalized);
    return nullptr;
}

int w_create(lua_State* L) {
    PushScriptObject(L, EngineScriptHelp::create());
    return 1;
}

// RequestAsyncLoad(path, handler, priority, kind = 0, retry_limit = 0, md5 = "") -> id or -1.
int w_RequestAsyncLoad(lua_State* L) {
    const char* name = "RequestAsyncLoad";
    const int first = FirstArg(L);
    std::string path;
    if (lua_isnoneornil(L, first)) return Refuse(L, name, "no path");
    if (!BoundedText(L, first, kMaxPathLength, &path) || PathTool::NormalizePath(path).empty())
        return Refuse(L, name, "path is not a text of at most 255 bytes");
    if (!lua_isfunction(L, first + 1)) return Refuse(L, name, "handler is not a function");
    const auto priority = static_cast<unsigned short>(NumberToInt64(NumberArgument(L, first + 2, 0)) & 0xFFFF);
    const int kindIndex = first + 3;
    int kind = RES_REQUEST_LOCAL;
    if (!lua_isnoneornil(L, kindIndex)) {
        const double value = NumberArgument(L, kindIndex, -1);
        if (value != 0 && value != 2) return Refuse(L, name, "kind is not 0 or 2");
        kind = static_cast<int>(value);
    }
    const ResHttpRetryType retry = RetryArgument(L, first + 4);
    std::string md5;
    if (!Md5Argument(L, first + 5, &md5)) return Refuse(L, name, "md5 is not 32 hex digits");
    auto* listener = new ScriptLoadListener(ScriptRefFunction(L, first + 1), path);
    const uint64_t id = ResService::sharedResService()->RequestAsyncLoad(path.c_str(), listener, priority,
                                                                         static_cast<ResRequestType>(kind), retry, md5);
    PushRequestId(L, id);
    return 1;
}

// The common part of the two HTTP functions; saveFile adds the savePath argument.
int HttpRequest(lua_State* L, const char* name, bool saveFile) {
    const int first = FirstArg(L);
    const int handlerIndex = first + (saveFile ? 4 : 3);
    HttpRequestInfo info;
    if (const char* reason = BuildHttpRequest(L, first, first + 2, &info)) return Refuse(L, name, reason);
    std::string file;
    if (saveFile) {
        if (lua_isnoneornil(L, first + 3)) return Refuse(L, name, "no savePath");
        if (const char* reason = SavePathArgument(L, first + 3, &file)) return Refuse(L, name, reason);
    }
    if (!lua_isfunction(L, handlerIndex)) return Refuse(L, name, "handler is not a function");
    if (lua_toboolean(L, first + 1)) Warn(name, "post is not supported; the request is sent as GET");
    const ResHttpRetryType retry = RetryArgument(L, handlerIndex + 1);
    info.timeout_ms = TimeoutArgument(L, handlerIndex + 2);
    const int handler = ScriptRefFunction(L, handlerIndex);
    IResourceLoadListner* listener = nullptr;
    if (saveFile)
        listener = new ScriptSaveFileListener(handler, file);
    else
        listener = new ScriptLoadListener(handler);
    // Always a plain request: the listener stores the bytes itself, so a failed write can answer 8.
    const uint64_t id =
        ResService::sharedResService()->AsyncHttpRequest(info, listener, false, nullptr, false, retry, "");
    PushRequestId(L, id);
    return 1;
}

// AsyncHttpRequest(url, post, params, handler, retry_limit = 0, timeout_ms = -1) -> id or -1.
int w_AsyncHttpRequest(lua_State* L) { return HttpRequest(L, "AsyncHttpRequest", false); }

// AsyncHttpRequestSaveFile(url, post, params, savePath, handler, retry_limit = 0, timeout_ms = -1) -> id or -1.
int w_AsyncHttpRequestSaveFile(lua_State* L) { return HttpRequest(L, "AsyncHttpRequestSaveFile", true); }

// Requests cannot be taken back: the handler still runs when the answer comes.
int w_CancelAsyncHttpRequest(lua_State*) { return 0; }

// CheckNeedUpdateFiles(path, array): appends the paths that need an update to
// array. path names a pack, or else a directory whose owning pack is asked and
// whose files are kept. True when the service could answer.
int w_CheckNeedUpdateFiles(lua_State* L) {
    const int first = FirstArg(L);
    std::string path;
    if (!BoundedText(L, first, kMaxPathLength, &path) || !lua_istable(L, first + 1)) {
        Warn("CheckNeedUpdateFiles", "needs a path and an array");
        lua_pushboolean(L, 0);
        return 1;
    }
    ResService* service = ResService::sharedResService();
    std::vector<RealPathInfo> files;
    bool answered = false;
    std::string prefix;
    if (service->GetFilePack(path)) {
        answered = service->CheckNeedUpdateFiles(path, files);
    } else {
        const RealPathInfo info = ResService::GetRealPathInfo(path);
        BaseFilePack* pack = info.path[0] ? service->FindExpectFilePack(info) : nullptr;
        prefix = info.path;
        if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
        answered = pack && service->CheckNeedUpdateFiles(pack->GetName(), files);
    }
    int next = static_cast<int>(lua_objlen(L, first + 1)) + 1;
    for (const RealPathInfo& file : files) {
        if (std::string_view(file.path).substr(0, prefix.size()) != prefix) continue;
        lua_pushstring(L, file.path);
        lua_rawseti(L, first + 1, next++);
    }
    lua_pushboolean(L, answered);
    return 1;
}

}  // namespace

void OpenEngineScriptHelpBinding(lua_State* L) {
    OpenSingleClassModule(L, kType, "Ref",
                          {{"create", w_create},
                          {"RequestAsyncLoad", w_RequestAsyncLoad},
                          {"AsyncHttpRequest", w_AsyncHttpRequest},
                          {"AsyncHttpRequestSaveFile", w_AsyncHttpRequestSaveFile},
                          {"CancelAsyncHttpRequest", w_CancelAsyncHttpRequest},
                          {"CheckNeedUpdateFiles", w_CheckNeedUpdateFiles}});
}

// LUA_ERROR and the message handler. Error texts come from scripts and the
// network: they are data, never formats.
#include "script/ScriptError.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "diag/Log.h"
#include "eng/HttpClient.h"
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "script/ScriptLog.h"
#include "util/Md5.h"

namespace {

// Formats error texts, writes each to the script log at level 1, and uploads a text only on its
// first sight, recognised by its digest. The message handler feeds this path twice per script
// error, first with the error value and then with the call stack. It alone sets the stored
// last-error line. The digest set and that line live for the whole process.
constexpr size_t kErrorTextSize = 4096;

// Digest -> running number of first sight. GL thread only.
std::unordered_map<std::string, int>& SeenDigests() {
    static std::unordered_map<std::string, int> seen;
    return seen;
}

std::string& LastError() {
    static std::string text;
    return text;
}

// "error loading module 'm' from file 'f':\n\t<why>" on one line.
std::string OneLine(const char* text) {
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n' || *c == '\t' || *c == '\r') {
            // A run of breaks yields one blank and leading ones vanish: "f':\n\twhy" becomes "f':
            // why".
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += *c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

void UploadError(const char* text) {
    eng::HttpRequest* request = eng::HttpRequest::create();
    request->url = LogConfig::g_error_http_url;
    request->method = eng::HttpRequest::Method::Get;
    request->fields["error_msg"] = text;
    eng::HttpClient::getInstance()->send(request);
}

}  // namespace

void LUA_ERROR(const char* format, ...) {
    char text[kErrorTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    auto& seen = SeenDigests();
    // The digest covers the text after the cut at 4095 bytes, so longer texts that differ only
    // beyond that count as one. It is recorded even while uploading is off.
    auto [it, isNew] = seen.emplace(Md5HexUpperWithNul(text), static_cast<int>(seen.size()) + 1);
    if (isNew && LogConfig::g_http_log) UploadError(text);
    ScriptLogLine(1, text);
}

size_t ScriptErrorDigestCount() { return SeenDigests().size(); }

void ResetScriptErrorDigests() { SeenDigests().clear(); }

const char* ScriptErrorText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        return lua_tostring(L, index);
    case LUA_TNUMBER:
        return lua_tostring(L, index);
    default:
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, index));
        lua_replace(L, index);
        return lua_tostring(L, index);
    }
}

int ScriptMessageHandler(lua_State* L) {
    if (lua_gettop(L) < 1) lua_pushnil(L);
    // lua_tostring converts a number in its slot, so working on a copy keeps a numeric error value
    // a number.
    lua_pushvalue(L, 1);  // the error value stays at 1 for the caller
    LastError() = OneLine(ScriptErrorText(L, 2));
    LUA_ERROR("%s", ScriptErrorText(L, 2));
    lua_pop(L, 1);

    char stack[kErrorTextSize];
    size_t used = 0;
    stack[0] = 0;
    lua_Debug ar;
    // Level 0 is this handler itself.
    for (int level = 1; used + 1 < sizeof stack && lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar)) break;
        int n = std::snprintf(stack + used, sizeof stack - used, "    File: %s, Currentline: %d", ar.short_src,
                              ar.currentline);
        if (n < 0) break;
        used += static_cast<size_t>(n);
        // snprintf returns the untruncated length: with 4080 used and 50 wanted, 4130 is clamped
        // to 4095, which ends the loop.
        if (used >= sizeof stack) used = sizeof stack - 1;
    }
    LUA_ERROR("%s", stack);
    lua_settop(L, 1);
    return 1;
}

// The next handled error changes the text behind this reference.
const std::string& LastScriptErrorText() { return LastError(); }

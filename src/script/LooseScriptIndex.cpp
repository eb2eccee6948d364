#include "script/LooseScriptIndex.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "script/LuaHeaders.h"

namespace fs = std::filesystem;

bool LooseScriptIndex::MayExist(const std::string& dir, const std::string& relative) {
    auto found = folders_.find(dir);
    if (found == folders_.end()) found = folders_.emplace(dir, List(dir)).first;
    return !found->second || found->second->count(relative) != 0;
}

LooseScriptIndex::Listing LooseScriptIndex::List(const std::string& dir) {
    auto files = std::make_unique<std::set<std::string>>();
    std::error_code error;
    const fs::path root = dir.empty() ? fs::path(".") : fs::path(dir);
    if (!fs::is_directory(root, error)) return files;  // nothing there: every probe would miss
    const auto options = fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied;
    fs::recursive_directory_iterator it(root, options, error);
    if (error) return nullptr;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error || it.depth() > kMaxDepth || files->size() >= kMaxFiles) return nullptr;
        std::error_code statError;
        if (!it->is_regular_file(statError)) continue;
        files->insert(it->path().lexically_relative(root).generic_string());
    }
    if (error) return nullptr;
    return files;
}

namespace {

char g_installedKey;

// Module names the index can answer for: plain segments only, so that the
// probed path and the listed relative path are the same text.
bool PlainName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || (c == '/' && name[i + 1] != '/');
        if (!plain) return false;
    }
    return true;
}

// Splits a template with one "?" into the folder to list and the relative
// path of name in it; false for templates the index cannot answer for.
bool SplitTemplate(const std::string& templ, const std::string& name, std::string* dir, std::string* relative) {
    const size_t mark = templ.find('?');
    if (mark == std::string::npos || templ.find('?', mark + 1) != std::string::npos) return false;
    const std::string before = templ.substr(0, mark);
    const std::string after = templ.substr(mark + 1);
    const size_t slash = before.rfind('/');
    if (slash == std::string::npos) {
        *dir = "";
        *relative = before + name + after;
    } else {
        *dir = before.substr(0, slash);
        if (dir->empty()) return false;  // the file system root: not listed
        *relative = before.substr(slash + 1) + name + after;
    }
    // Only a relative path in the form the listing writes can be compared.
    const std::string& r = *relative;
    if (r.empty() || r.front() == '/' || r.find("//") != std::string::npos || r.find("..") != std::string::npos ||
        r.compare(0, 2, "./") == 0 || r.find("/./") != std::string::npos) {
        return false;
    }
    return true;
}

// Upvalues: the standard searcher and the index. As that searcher, but when
// the index rules out every template the "no file" text is made here.
int IndexedLooseSearcher(lua_State* L) {
    auto* index = static_cast<LooseScriptIndex*>(lua_touserdata(L, lua_upvalueindex(2)));
    const char* rawName = lua_tostring(L, 1);
    lua_getfenv(L, lua_upvalueindex(1));  // the package table the searcher reads its path from
    if (index && rawName && lua_istable(L, -1)) {
        lua_getfield(L, -1, "path");
        if (lua_type(L, -1) == LUA_TSTRING) {
            std::string name = rawName;
            for (char& c : name) {
                if (c == '.') c = '/';
            }
            const std::string path = lua_tostring(L, -1);
            bool ruledOut = PlainName(name);
            std::string message;
            size_t start = 0;
            while (ruledOut) {
                while (start < path.size() && path[start] == ';') ++start;
                if (start >= path.size()) break;
                size_t end = path.find(';', start);
                if (end == std::string::npos) end = path.size();
                const std::string templ = path.substr(start, end - start);
                start = end;
                std::string dir, relative;
                if (!SplitTemplate(templ, name, &dir, &relative) || index->MayExist(dir, relative)) {
                    ruledOut = false;
                    break;
                }
                std::string file = templ;
                file.replace(file.find('?'), 1, name);
                message += "\n\tno file '" + file + "'";
            }
            if (ruledOut) {
                lua_pushlstring(L, message.data(), message.size());
                return 1;
            }
        }
    }
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace

void InstallLooseScriptIndex(lua_State* L, LooseScriptIndex* index) {
    if (!L || !index) return;
    index->Refresh();
    lua_pushlightuserdata(L, &g_installedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool installed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (installed) return;
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, 2);
            if (lua_isfunction(L, -1)) {
                lua_pushlightuserdata(L, index);
                lua_pushcclosure(L, IndexedLooseSearcher, 2);
                lua_rawseti(L, -2, 2);
                lua_pushlightuserdata(L, &g_installedKey);
                lua_pushboolean(L, 1);
                lua_rawset(L, LUA_REGISTRYINDEX);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

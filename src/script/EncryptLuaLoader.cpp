#include "script/EncryptLuaLoader.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "script/ScriptLog.h"
#include "script/package/ScriptPackageKey.h"

namespace {

// A borrowed pointer: the object must call Detach before it goes away, or PackageLoader would use
// a dead one.
EncryptLuaLoader* g_current = nullptr;

// Every template of package.path with name (dots already turned into slashes)
// filled in, in template order.
std::vector<std::string> FilledTemplates(const std::string& templates, const std::string& name) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= templates.size()) {
        size_t end = templates.find(';', start);
        if (end == std::string::npos) end = templates.size();
        std::string path = templates.substr(start, end - start);
        start = end + 1;
        if (path.empty()) continue;
        for (size_t at = path.find('?'); at != std::string::npos; at = path.find('?', at + name.size())) {
            path.replace(at, 1, name);
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

// Finds name through the templates of package.path; the first template naming a
// stored script wins. A stored script that does not decode stops the search and
// is named in *undecodable.
bool FindInPackages(IPackageReader* reader, const std::string& templates, const std::string& name,
                    std::string* bytes, std::string* undecodable) {
    if (!reader) return false;
    for (const std::string& path : FilledTemplates(templates, name)) {
        if (reader->GetFileBuff(path, bytes)) return true;
        if (reader->Has(path)) {
            *undecodable = path;
            return false;
        }
    }
    return false;
}

// Every template of package.path with the name filled in, in order, without repeats.
std::vector<std::string> SearchedPaths(const std::string& templates, const std::string& name) {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const std::string& filled : FilledTemplates(templates, name)) {
        std::string path = std::filesystem::path(filled).lexically_normal().string();
        if (seen.insert(path).second) paths.push_back(path);
    }
    return paths;
}

// "<root>/scripts/main.lua, scripts/main.lua, package scriptspak/scripts.pak": the
// loose files the standard loader tried and the packages this loader looked in.
std::string PlacesSearched(const EncryptLuaLoader* loader, const std::string& templates, const std::string& name,
                           const std::string& root) {
    std::string places;
    auto add = [&places](const std::string& place) {
        if (!places.empty()) places += ", ";
        places += place;
    };
    for (const std::string& path : SearchedPaths(templates, name)) add(path);
    std::vector<std::string> packages;
    if (loader && loader->Reader()) packages = loader->Reader()->PackageNames();
    for (std::string package : packages) {
        if (!root.empty() && package.rfind(root + "/", 0) == 0) package.erase(0, root.size() + 1);
        add("package " + package);
    }
    if (packages.empty()) add("no script package in " + root + "/scriptspak");
    return places;
}

}  // namespace

EncryptLuaLoader* EncryptLuaLoader::Current() { return g_current; }

void EncryptLuaLoader::Detach() {
    // If another loader has taken over since, its registration is left alone.
    if (g_current == this) g_current = nullptr;
}

int EncryptLuaLoader::Init(ScriptHost* host, lua_State* state, const char* dir) {
    state_ = state;
    usePackages_ = true;
    packageDirectory_ = "scripts";
    g_current = this;

    auto reader = CreatePackageReader();
    reader->SetKey(ReadScriptPackageKey(state));
    resourceRoot_ = host->GetResourceRoot();
    if (!reader->Init(resourceRoot_ + "/scriptspak")) {
        ScriptLogLine(4, "Parse Package Failed!");
        lastError_ = "Parse Package Failed! " + reader->LastError();
        return -1;
    }
    reader_ = std::move(reader);

    lua_register(state, "PutEncryptLuaLoader", &EncryptLuaLoader::PutEncryptLuaLoader);
    int appended = 0;
    if (host->CallFunctionDirectly("PutEncryptLuaLoader", ">i", &appended) != 0 || appended == 0) {
        ScriptLogLine(4, "PutEncryptLuaLoader Failed!");
        lastError_ = "PutEncryptLuaLoader Failed!";
        return -1;
    }
    lastError_.clear();
    return 0;
}

int EncryptLuaLoader::PutEncryptLuaLoader(lua_State* L) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pushinteger(L, 0);
        return 1;
    }
    lua_getfield(L, -1, "loaders");
    if (!lua_istable(L, -1)) {
        lua_pushinteger(L, 0);
        return 1;
    }
    lua_pushcfunction(L, &EncryptLuaLoader::PackageLoader);
    // Appending puts this loader last: after 4 existing entries it becomes number 5, so modules
    // found by the others never come from the package.
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pushinteger(L, 1);
    return 1;
}

int EncryptLuaLoader::PackageLoader(lua_State* L) {
    const char* requested = luaL_checkstring(L, 1);
    bool loaded = false;
    bool found = true;
    {
        std::string name = requested;
        for (char& c : name) {
            if (c == '.') c = '/';
        }
        lua_pushstring(L, name.c_str());  // slot 2: the module name as looked up
        std::string templates;
        lua_getglobal(L, "package");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "path");
            if (const char* path = lua_tostring(L, -1)) templates = path;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        std::string bytes;
        std::string undecodable;
        EncryptLuaLoader* loader = g_current;
        if (loader && FindInPackages(loader->reader_.get(), templates, name, &bytes, &undecodable)) {
            // Packages carry source only: LuaJIT does not verify bytecode, so a
            // crafted binary chunk could corrupt the process.
            if (!bytes.empty() && bytes[0] == LUA_SIGNATURE[0]) {
                lua_pushliteral(L, "binary chunks are not accepted");
            } else {
                loaded = luaL_loadbuffer(L, bytes.data(), bytes.size(), name.c_str()) == 0;
            }
        } else if (!undecodable.empty()) {
            lua_pushfstring(L, "%s is in a script package but does not decode", undecodable.c_str());
        } else {
            // Nothing found: say where it was looked for, not just the name.
            const std::string places = PlacesSearched(loader, templates, name, loader ? loader->resourceRoot_ : "");
            lua_pushfstring(L, "module '%s' not found: %s", requested, places.c_str());
            found = false;
        }
    }
    if (loaded) return 1;
    // Raised outside the block above so no native object is live across the error.
    if (!found) return lua_error(L);
    const char* name = lua_tostring(L, 2);
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, name, lua_tostring(L, -1));
}

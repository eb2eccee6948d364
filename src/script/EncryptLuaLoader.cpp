/*
 * Lets Lua's require load modules out of a script package. Init opens the package reader and then
 * has the host call PutEncryptLuaLoader, which appends PackageLoader to package.loaders. From then
 * on require reaches PackageLoader for names the earlier loaders did not supply; it searches the
 * package along package.path and compiles what it finds. The Lua callbacks are static and reach
 * the loader object through g_current, which Init sets and Detach clears.
 */
#include "script/EncryptLuaLoader.h"

#include <cstdio>
#include <string>

#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "script/ScriptLog.h"
#include "script/package/ScriptPackageKey.h"

namespace {

// A borrowed pointer: the object must call Detach before it goes away, or PackageLoader would use
// a dead one.
EncryptLuaLoader* g_current = nullptr;

// Finds name (dots already turned into slashes) through the templates of
// package.path; the first template naming a stored script wins.
bool FindInPackages(IPackageReader* reader, const std::string& templates, const std::string& name,
                    std::string* bytes) {
    if (!reader) return false;
    // With the templates "a/?.lua;b/?.lua" and the name "ui/menu", this tries "a/ui/menu.lua" and
    // then "b/ui/menu.lua". After the last template start is one past the size, which ends the
    // loop.
    size_t start = 0;
    while (start <= templates.size()) {
        size_t end = templates.find(';', start);
        if (end == std::string::npos) end = templates.size();
        std::string path = templates.substr(start, end - start);
        start = end + 1;
        if (path.empty()) continue;
        // The search resumes behind the inserted name, so a question mark within the name is not
        // replaced in turn.
        for (size_t at = path.find('?'); at != std::string::npos; at = path.find('?', at + name.size())) {
            path.replace(at, 1, name);
        }
        if (reader->GetFileBuff(path, bytes)) return true;
    }
    return false;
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
    if (!reader->Init(host->GetResourceRoot() + "/scriptspak")) {
        ScriptLogLine(4, "Parse Package Failed!");
        return -1;
    }
    // Stored only after the package has opened. While reader_ is null, FindInPackages reports
    // every module as not found.
    reader_ = std::move(reader);

    // Registered as a global because the host calls it by name; its integer result arrives in
    // appended, where 0 means that package or package.loaders was not a table.
    lua_register(state, "PutEncryptLuaLoader", &EncryptLuaLoader::PutEncryptLuaLoader);
    int appended = 0;
    if (host->CallFunctionDirectly("PutEncryptLuaLoader", ">i", &appended) != 0 || appended == 0) {
        ScriptLogLine(4, "PutEncryptLuaLoader Failed!");
        return -1;
    }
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
    {
        std::string name = requested;
        // A request for "ui.menu" is looked up as "ui/menu".
        for (char& c : name) {
            if (c == '.') c = '/';
        }
        lua_pushstring(L, name.c_str());  // slot 2: the module name as looked up
        std::string templates;
        lua_getglobal(L, "package");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "path");
            // If path is not a string, templates stays empty and the search ends without a match.
            if (const char* path = lua_tostring(L, -1)) templates = path;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        std::string bytes;
        EncryptLuaLoader* loader = g_current;
        if (loader && FindInPackages(loader->reader_.get(), templates, name, &bytes)) {
            // Packages carry source only: LuaJIT does not verify bytecode, so a
            // crafted binary chunk could corrupt the process.
            if (!bytes.empty() && bytes[0] == LUA_SIGNATURE[0]) {
                lua_pushliteral(L, "binary chunks are not accepted");
            } else {
                // Either outcome leaves one value on top: the compiled function, or the message
                // that the error below reports.
                loaded = luaL_loadbuffer(L, bytes.data(), bytes.size(), name.c_str()) == 0;
            }
        } else {
            // A module missing from the package thus raises an error too, and require does not go
            // on to loaders placed after this one.
            lua_pushvalue(L, 2);  // nothing found: the name is the message
        }
    }
    if (loaded) return 1;
    // Raised outside the block above so no native object is live across the error.
    const char* name = lua_tostring(L, 2);
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, name, lua_tostring(L, -1));
}

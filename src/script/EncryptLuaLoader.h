#pragma once
// The package loader: the last entry of package.loaders, finding modules
// inside the script packages of "scriptspak" under the resource root.
#include <memory>
#include <string>

#include "script/PackageReader.h"

struct lua_State;
class ScriptHost;

class EncryptLuaLoader {
public:
    // Reads the packages of <resource root>/scriptspak with a fresh reader and
    // appends one more package loader to package.loaders through the global
    // PutEncryptLuaLoader. dir is not consulted (packages are always used).
    // 0 on success; -1 ("Parse Package Failed!" / "PutEncryptLuaLoader Failed!").
    int Init(ScriptHost* host, lua_State* state, const char* dir);
    IPackageReader* Reader() const { return reader_.get(); }
    const std::string& PackageDirectory() const { return packageDirectory_; }
    bool UsesPackages() const { return usePackages_; }
    // Why the last Init failed (with the package reader's reason); empty after a success.
    const std::string& LastError() const { return lastError_; }

    // The loader the package loader functions read through (null before the first Init).
    static EncryptLuaLoader* Current();
    // Forgets the current loader if it is this one (the host closing).
    void Detach();

    // The package.loaders entry: require's module name at 1. Loads source
    // only; a binary chunk fails with "binary chunks are not accepted". A module
    // found nowhere raises "module 'm' not found: <places searched>".
    static int PackageLoader(lua_State* L);
    // The global PutEncryptLuaLoader(): appends PackageLoader to package.loaders; 1, or 0 without it.
    static int PutEncryptLuaLoader(lua_State* L);

private:
    std::unique_ptr<IPackageReader> reader_;
    lua_State* state_ = nullptr;
    std::string packageDirectory_;
    std::string resourceRoot_;
    std::string lastError_;
    bool usePackages_ = false;
};

/*
 * Hands out package readers: the factory in force is tried first, and if none is set or it returns
 * null, a ScriptPackageReader is built.
 */
#include "script/PackageReader.h"

#include "script/package/ScriptPackageReader.h"

namespace {

PackageReaderFactory& Factory() {
    static PackageReaderFactory factory;
    return factory;
}

}  // namespace

void SetPackageReaderFactory(PackageReaderFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IPackageReader> CreatePackageReader() {
    if (Factory()) {
        if (auto reader = Factory()()) return reader;
    }
    return std::make_unique<ScriptPackageReader>();
}

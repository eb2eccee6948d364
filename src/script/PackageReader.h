#pragma once
// What the package loader asks of a script-package reader, and how the script
// host obtains one. The default reader decodes the real ".pak" files
// (script/package/ScriptPackageReader.h); tests plug in others through
// SetPackageReaderFactory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IPackageReader {
public:
    virtual ~IPackageReader() = default;
    // The script-package key for the next Init (readers without a cipher ignore it).
    virtual void SetKey(uint32_t) {}
    // Reads every package under directory (replacing what was read before); false on a bad package.
    virtual bool Init(const std::string& directory) = 0;
    // Whether a script is stored under path (normalised by the reader).
    virtual bool Has(const std::string& path) = 0;
    // The decoded bytes of the script under path; false when absent or undecodable.
    virtual bool GetFileBuff(const std::string& path, std::string* bytes) = 0;
    // The package files read (for messages naming where a module was looked for).
    virtual std::vector<std::string> PackageNames() const { return {}; }
    // Why the last Init failed; empty when it did not.
    virtual std::string LastError() const { return {}; }
};

using PackageReaderFactory = std::function<std::unique_ptr<IPackageReader>()>;

// Replaces the factory the loader uses at its next Init; an empty function restores the default.
void SetPackageReaderFactory(PackageReaderFactory factory);
// A new reader from the current factory.
std::unique_ptr<IPackageReader> CreatePackageReader();

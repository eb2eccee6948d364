#pragma once
// What the package loader asks of a script-package reader, and how the script
// host obtains one. The reader that decodes real ".pak" files plugs in through
// SetPackageReaderFactory; until then the default reader holds no files and
// reports success, as an empty "scriptspak" directory does.
#include <functional>
#include <memory>
#include <string>

class IPackageReader {
public:
    virtual ~IPackageReader() = default;
    // Reads every package under directory (replacing what was read before); false on a bad package.
    virtual bool Init(const std::string& directory) = 0;
    // Whether a script is stored under path (normalised by the reader).
    virtual bool Has(const std::string& path) = 0;
    // The decoded bytes of the script under path; false when absent or undecodable.
    virtual bool GetFileBuff(const std::string& path, std::string* bytes) = 0;
};

using PackageReaderFactory = std::function<std::unique_ptr<IPackageReader>()>;

// Replaces the factory the loader uses at its next Init; an empty function restores the stub.
void SetPackageReaderFactory(PackageReaderFactory factory);
// A new reader from the current factory.
std::unique_ptr<IPackageReader> CreatePackageReader();

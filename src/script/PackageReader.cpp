#include "script/PackageReader.h"

namespace {

class EmptyPackageReader : public IPackageReader {
public:
    bool Init(const std::string&) override { return true; }
    bool Has(const std::string&) override { return false; }
    bool GetFileBuff(const std::string&, std::string*) override { return false; }
};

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
    return std::make_unique<EmptyPackageReader>();
}

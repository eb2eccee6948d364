#pragma once
// The package loader's reader over real ".pak" files, and its default one: a
// PackageAnalyser behind the IPackageReader seam of the script host.
#include <cstdint>
#include <memory>
#include <string>

#include "script/PackageReader.h"
#include "script/package/PackageAnalyser.h"

class ScriptPackageReader : public IPackageReader {
public:
    explicit ScriptPackageReader(uint32_t key = package::kDefaultKey) : analyser_(key) {}

    // The script-package key for the next Init.
    void SetKey(uint32_t key) override { analyser_.SetKey(key); }
    // Reads every package under directory; on failure what was read before stays.
    bool Init(const std::string& directory) override;
    bool Has(const std::string& path) override;
    // Decodes the script under path into bytes (its plain bytes, exactly).
    bool GetFileBuff(const std::string& path, std::string* bytes) override;
    std::vector<std::string> PackageNames() const override { return analyser_.PackageLabels(); }
    std::string LastError() const override { return analyser_.LastError(); }

    const PackageAnalyser& Analyser() const { return analyser_; }

private:
    PackageAnalyser analyser_;
};

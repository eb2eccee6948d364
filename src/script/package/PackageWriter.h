#pragma once
// Writes script packages: the exact inverse of PackageParser, used by pakbuild.
#include <cstdint>
#include <string>
#include <vector>

namespace package {

struct PackageEntry {
    std::string path;                  // as stored in the index
    std::vector<unsigned char> plain;  // the script's bytes
};

// Builds the package bytes for entries in the order given, every block enciphered
// with key over a level-1 zlib stream. False, with a reason in error, when an
// entry is too large for the format or zlib fails.
bool WritePackage(const std::vector<PackageEntry>& entries, uint32_t key, std::vector<unsigned char>& out,
                  std::string& error);

}  // namespace package

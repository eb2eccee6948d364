// Feeds hostile bytes to the script package reader. The first byte picks the shape:
//   even: the rest is a whole package file;
//   odd:  the rest is an entry count (4 bytes), a 2-byte index length, that many
//         bytes of plain index, then the data block; the index is enciphered and
//         compressed here, so the record parser is reached without a valid stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/package/PackageAnalyser.h"
#include "script/package/PackageCodec.h"
#include "script/package/PackageFormat.h"

namespace {

void ReadEverything(const PackageAnalyser& analyser, const DirNode& dir, const std::string& prefix) {
    std::vector<unsigned char> out;
    for (const auto& [name, node] : dir.files) {
        analyser.ReadFile(prefix + name, out);
        uint32_t size = 0;
        analyser.GetFileBuffByNode(node, nullptr, size);
    }
    for (const auto& [name, child] : dir.dirs)
        ReadEverything(analyser, *child, prefix + name + "/");
}

std::vector<unsigned char> Assemble(const uint8_t* data, size_t size) {
    std::vector<unsigned char> pak;
    if (size < 6) return pak;
    uint32_t count =
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    size_t indexLen = size_t(data[4]) | size_t(data[5]) << 8;
    data += 6;
    size -= 6;
    if (indexLen > size) indexLen = size;
    std::vector<unsigned char> stored;
    if (!package::EncodeBlock(data, indexLen, package::kDefaultKey, stored)) return pak;
    package::DataFileHeader header{package::kMagic, package::kVersion, count, uint32_t(stored.size()),
                                   uint32_t(indexLen)};
    pak.resize(package::kHeaderSize);
    package::WriteHeader(header, pak.data());
    pak.insert(pak.end(), stored.begin(), stored.end());
    pak.insert(pak.end(), data + indexLen, data + size);
    return pak;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<unsigned char> pak =
        (data[0] & 1) ? Assemble(data + 1, size - 1) : std::vector<unsigned char>(data + 1, data + size);
    PackageAnalyser analyser;
    if (analyser.ParsePackageFile(pak.data(), pak.size())) ReadEverything(analyser, analyser.Root(), "");
    return 0;
}

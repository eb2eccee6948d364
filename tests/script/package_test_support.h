#pragma once
// Shared helpers of the script package tests: temporary folders, file bytes,
// the committed package with known bytes, and packages built for a test.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "resource/PathTool.h"
#include "resource/XFileHelper.h"
#include "script/package/PackageCodec.h"
#include "script/package/PackageFormat.h"
#include "script/package/PackageWriter.h"

namespace pkgtest {

using Bytes = std::vector<unsigned char>;

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    PathTool::SaveDataToFile(path, bytes.data(), bytes.size());
}

// The committed package and what it holds.
inline std::string KnownPakPath() { return std::string(TEST_SOURCE_DIR) + "/tests/fixtures/pak/known.pak"; }
inline const char* kKnownPakMd5 = "42bcf495b86126cca6bcd40e3f33af2a";
inline const std::map<std::string, std::string>& KnownPakFiles() {
    static const std::map<std::string, std::string> files = {
        {"scripts/systool/systool.lua", "SYSTOOL_LOADED = true\n"},
        {"scripts/main.lua",
         "local util = require(\"known.util\")\n"
         "loginfo(\"KNOWN\", util.answer(), tostring(require(\"known.empty\")))\n"
         "function Start() loginfo(\"KNOWN_START\") end\n"
         "function Update(now, elapse) ExitGame() end\n"
         "function Stop() loginfo(\"KNOWN_STOP\") end\n"},
        {"scripts/known/util.lua", "local M = {}\nfunction M.answer() return 42 end\nreturn M\n"},
        {"scripts/known/empty.lua", ""},
    };
    return files;
}

// A package of the given files (path -> text), in map order.
inline Bytes MakePackage(const std::map<std::string, std::string>& files,
                         uint32_t key = package::kDefaultKey) {
    std::vector<package::PackageEntry> entries;
    for (const auto& [path, text] : files)
        entries.push_back({path, ToBytes(text)});
    Bytes out;
    std::string error;
    package::WritePackage(entries, key, out, error);
    return out;
}

// A package from raw records and data block, for damaged indexes: header fields
// may be overridden after the fact through the returned bytes.
inline Bytes Craft(const std::vector<package::ScriptFileHeader>& records, const Bytes& data,
                   uint32_t key = package::kDefaultKey) {
    Bytes index = package::SerializeIndex(records);
    Bytes storedIndex;
    package::EncodeBlock(index.data(), index.size(), key, storedIndex);
    package::DataFileHeader header{package::kMagic, package::kVersion, uint32_t(records.size()),
                                   uint32_t(storedIndex.size()), uint32_t(index.size())};
    Bytes out(package::kHeaderSize);
    package::WriteHeader(header, out.data());
    out.insert(out.end(), storedIndex.begin(), storedIndex.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline void PutU32(Bytes& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A fresh directory removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/package_test_XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "";
    }
    ~TempDir() { XFileHelper::DeleteFileOrDirectory(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

private:
    std::string path_;
};

}  // namespace pkgtest

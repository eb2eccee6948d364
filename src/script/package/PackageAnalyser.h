#pragma once
// Every script package under a directory, read once: a tree of all script paths
// and the packages' bytes, from which a script's plain bytes are decoded on demand.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/package/PackageFormat.h"

struct FileNode {
    std::string name;  // leaf name
    uint32_t package;  // position of its package in the analyser's list
    uint32_t offset;   // from the start of the package's data block
    uint32_t stored_size;
    uint32_t plain_size;
};

struct DirNode {
    std::string name;
    std::map<std::string, std::unique_ptr<DirNode>, std::less<>> dirs;  // byte-wise, case-sensitive
    std::map<std::string, FileNode, std::less<>> files;
};

class PackageAnalyser {
public:
    // Directory listing limits per directory; entries past them are skipped and logged.
    static constexpr size_t kMaxFilesPerDir = 1024;
    static constexpr size_t kMaxDirsPerDir = 1024;

    explicit PackageAnalyser(uint32_t key = package::kDefaultKey) : key_(key) {}

    // The script-package key used by the next Init or ParsePackageFile.
    void SetKey(uint32_t key) { key_ = key; }
    uint32_t GetKey() const { return key_; }

    // Reads every "*.pak" under directory and its subdirectories into a new tree.
    // Only when all of them read does the new tree replace the current one; on
    // failure the current tree stays as it was and the result is false. A
    // missing or empty directory gives an empty tree and true.
    bool Init(const std::string& directory);
    // Frees all package bytes and empties the tree.
    void Clean();
    // Adds one package file (or one package already in memory) to the tree. On
    // failure, one log line says why and the tree is unchanged.
    bool ParsePackageFile(const std::string& path);
    bool ParsePackageFile(const unsigned char* data, size_t length, const std::string& label = "<memory>");

    // Looks a file up by path (see NormalisePath); false when any step is missing.
    bool GetFileNode(std::string_view path, const FileNode*& node) const;
    // Looks a directory up; the empty path gives the root.
    bool GetDirNode(std::string_view path, const DirNode*& dir) const;
    // GetFileNode, then GetFileBuffByNode.
    bool GetFileBuff(std::string_view path, unsigned char* buffer, uint32_t& size) const;
    // With a null buffer or size below the plain size: sets size to the plain
    // size and returns false (allocate and ask again). Otherwise decodes into
    // buffer, sets size to the plain size and returns whether that succeeded.
    // The kept package bytes never change, so a file decodes the same every time.
    bool GetFileBuffByNode(const FileNode& node, unsigned char* buffer, uint32_t& size) const;
    // Looks up and decodes into out in one step; false when not found or not decodable.
    bool ReadFile(std::string_view path, std::vector<unsigned char>& out) const;

    // Removes one leading "../", then one leading "/", then one trailing "/".
    static std::string_view NormalisePath(std::string_view path);

    const DirNode& Root() const { return root_; }
    size_t PackageCount() const { return packages_.size(); }
    size_t FileCount() const { return fileCount_; }
    // The file (or label) of every package read, in package order.
    std::vector<std::string> PackageLabels() const;
    // Why the last Init or ParsePackageFile failed; empty after a success.
    const std::string& LastError() const { return lastError_; }

private:
    struct Package {
        std::vector<unsigned char> bytes;  // the whole file
        size_t data_offset;
        size_t data_size;
        uint32_t key;  // the key it was read with
        std::string label;
    };

    bool ReadDirectory(const std::string& directory, int depth);
    bool AddPackage(std::vector<unsigned char> bytes, const std::string& label);
    bool Insert(std::string_view path, FileNode node);

    uint32_t key_;
    DirNode root_;
    std::vector<Package> packages_;
    size_t fileCount_ = 0;
    std::string lastError_;
};

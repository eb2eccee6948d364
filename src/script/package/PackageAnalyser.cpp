/*
 * Reads script packages into memory, indexes their scripts in one directory tree, and decodes a
 * script's bytes when asked. Init walks the directory with ReadDirectory, and each package found
 * goes through ParsePackageFile to AddPackage, which validates it, files its records with Insert
 * and keeps the raw bytes. A FileNode holds a package number and an offset rather than a pointer,
 * so root_ and packages_ have to change together. Storing and lookup both split paths with
 * NextComponent, so a path is found by the same rules it was stored under.
 */
#include "script/package/PackageAnalyser.h"

#include <algorithm>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

#include "diag/Log.h"
#include "resource/XFile.h"
#include "script/package/PackageCodec.h"
#include "script/package/PackageParser.h"

namespace {

// Symbolic links could make the walk endless; no real package tree is this deep.
constexpr int kMaxDirDepth = 32;

bool IsPackageName(const std::string& name) {
    return name.size() > 3 && name.compare(name.size() - 4, 4, ".pak") == 0;
}

// Splits the normalised path into its first component and the rest; true when
// the component is a directory (a "/" follows it).
bool NextComponent(std::string_view& rest, std::string_view& head) {
    // Normalising before each step, not once, also drops a "../" or a doubled "/" in the middle:
    // "a/../b" and "a//b" both come out as "a", then "b".
    rest = PackageAnalyser::NormalisePath(rest);
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        head = rest;
        rest = {};
        return false;
    }
    head = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
    return true;
}

// The path as the tree will hold it, components joined by "/": two stored paths
// land on the same file exactly when their keys are equal.
std::string TreeKey(std::string_view path) {
    // A key ending in "/" means the last component was empty: "a//" loses one slash, gives "a",
    // and leaves nothing for the file name.
    std::string key;
    std::string_view head;
    while (NextComponent(path, head)) {
        key.append(head);
        key.push_back('/');
    }
    key.append(head);
    return key;
}

}  // namespace

std::string_view PackageAnalyser::NormalisePath(std::string_view path) {
    if (path.substr(0, 3) == "../") path.remove_prefix(3);
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

void PackageAnalyser::Clean() {
    root_.dirs.clear();
    root_.files.clear();
    packages_.clear();
    fileCount_ = 0;
}

std::vector<std::string> PackageAnalyser::PackageLabels() const {
    std::vector<std::string> labels;
    for (const Package& package : packages_) labels.push_back(package.label);
    return labels;
}

bool PackageAnalyser::Init(const std::string& directory) {
    // A separate analyser with the same key collects everything, so a failure halfway leaves this
    // one's tree, packages and count alone, and just the error text is carried over.
    PackageAnalyser fresh(key_);
    if (!fresh.ReadDirectory(directory, 0)) {
        lastError_ = fresh.lastError_;
        return false;
    }
    lastError_.clear();
    root_ = std::move(fresh.root_);
    packages_ = std::move(fresh.packages_);
    fileCount_ = fresh.fileCount_;
    return true;
}

bool PackageAnalyser::ReadDirectory(const std::string& directory, int depth) {
    // The top directory is depth 0, so levels 0 to 32 are read. Going deeper is not a failure: the
    // rest of the walk goes on.
    if (depth > kMaxDirDepth) {
        CCLog(3, "PackageAnalyser: %s is nested too deep; skipped", directory.c_str());
        return true;
    }
    DIR* dir = opendir(directory.c_str());
    if (!dir) return true;
    std::vector<std::string> files;
    std::vector<std::string> dirs;
    size_t skipped = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // stat follows symbolic links, so a link to a directory is walked like a directory; an
        // entry it cannot resolve is passed over.
        if (stat((directory + "/" + name).c_str(), &st) != 0) continue;
        std::vector<std::string>& list = S_ISDIR(st.st_mode) ? dirs : files;
        size_t limit = S_ISDIR(st.st_mode) ? kMaxDirsPerDir : kMaxFilesPerDir;
        if (list.size() < limit)
            list.push_back(std::move(name));
        else
            ++skipped;
    }
    closedir(dir);
    if (skipped)
        CCLog(1, "PackageAnalyser: %s holds more than 1024 files or directories; %zu skipped",
              directory.c_str(), skipped);
    // Sorted, so the package numbers do not depend on the file system's order.
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    // Packages in this directory are numbered before those in its subdirectories; one that fails
    // ends the whole walk.
    for (const std::string& name : files)
        if (IsPackageName(name) && !ParsePackageFile(directory + "/" + name)) return false;
    for (const std::string& name : dirs)
        if (!ReadDirectory(directory + "/" + name, depth + 1)) return false;
    return true;
}

bool PackageAnalyser::ParsePackageFile(const std::string& path) {
    XFile file;
    int64_t size = -1;
    if (!file.Open(path, "rb") || (size = file.GetFileSize()) < 0) {
        CCLog(3, "PackageAnalyser: cannot open %s", path.c_str());
        lastError_ = path + ": cannot be opened";
        return false;
    }
    std::vector<unsigned char> bytes;
    // The count must match the size asked for earlier, so a short read is reported here instead of
    // reaching the parser as a cut-off package.
    if (!file.ReadAll(bytes) || int64_t(bytes.size()) != size) {
        CCLog(3, "PackageAnalyser: cannot read %s", path.c_str());
        lastError_ = path + ": cannot be read";
        return false;
    }
    return AddPackage(std::move(bytes), path);
}

bool PackageAnalyser::ParsePackageFile(const unsigned char* data, size_t length, const std::string& label) {
    if (!data && length) return false;
    return AddPackage(std::vector<unsigned char>(data, data + length), label);
}

bool PackageAnalyser::AddPackage(std::vector<unsigned char> bytes, const std::string& label) {
    package::ParsedPackage parsed;
    std::string error;
    if (!package::ParsePackage(bytes.data(), bytes.size(), key_, parsed, error)) {
        CCLog(3, "PackageAnalyser: %s: %s", label.c_str(), error.c_str());
        lastError_ = label + ": " + error;
        return false;
    }
    // Check every path before inserting any, so a rejected package leaves no trace.
    std::set<std::string> seen;
    for (const package::ScriptFileHeader& r : parsed.records) {
        std::string key = TreeKey(r.path);
        const FileNode* existing = nullptr;
        // seen catches two records of this package with the same key; GetFileNode catches a file
        // that an earlier package brought.
        if (key.empty() || key.back() == '/' || !seen.insert(key).second || GetFileNode(r.path, existing)) {
            CCLog(3, "PackageAnalyser: %s: bad or duplicate path '%s'", label.c_str(), r.path.c_str());
            lastError_ = label + ": bad or duplicate path '" + r.path + "'";
            return false;
        }
    }
    uint32_t number = uint32_t(packages_.size());
    for (const package::ScriptFileHeader& r : parsed.records)
        Insert(r.path, FileNode{{}, number, r.offset, r.stored_size, r.plain_size});
    // The key is stored with the package, so a later SetKey does not change how these files
    // decode.
    packages_.push_back(Package{std::move(bytes), parsed.data_offset, parsed.data_size, key_, label});
    return true;
}

bool PackageAnalyser::Insert(std::string_view path, FileNode node) {
    DirNode* dir = &root_;
    std::string_view head;
    while (NextComponent(path, head)) {
        auto it = dir->dirs.find(head);
        if (it == dir->dirs.end()) {
            auto child = std::make_unique<DirNode>();
            child->name = std::string(head);
            it = dir->dirs.emplace(std::string(head), std::move(child)).first;
        }
        dir = it->second.get();
    }
    if (head.empty() || dir->files.count(head)) return false;
    node.name = std::string(head);
    // The map's pair copies the key before it moves the node, so node.name is still intact when
    // the key is made.
    dir->files.emplace(node.name, std::move(node));
    ++fileCount_;
    return true;
}

// node is written only on success. It points into the tree, so it must not be used after Init or
// Clean has replaced that tree.
bool PackageAnalyser::GetFileNode(std::string_view path, const FileNode*& node) const {
    const DirNode* dir = &root_;
    std::string_view head;
    while (NextComponent(path, head)) {
        auto it = dir->dirs.find(head);
        if (it == dir->dirs.end()) return false;
        dir = it->second.get();
    }
    auto it = dir->files.find(head);
    if (it == dir->files.end()) return false;
    node = &it->second;
    return true;
}

bool PackageAnalyser::GetDirNode(std::string_view path, const DirNode*& dir) const {
    const DirNode* current = &root_;
    std::string_view head;
    for (;;) {
        // The last component is a directory here too, so the loop must step into it before it
        // ends: "a/b" descends twice, the empty path not at all.
        bool more = NextComponent(path, head);
        if (!more && head.empty()) break;
        auto it = current->dirs.find(head);
        if (it == current->dirs.end()) return false;
        current = it->second.get();
        if (!more) break;
    }
    dir = current;
    return true;
}

bool PackageAnalyser::GetFileBuff(std::string_view path, unsigned char* buffer, uint32_t& size) const {
    const FileNode* node = nullptr;
    return GetFileNode(path, node) && GetFileBuffByNode(*node, buffer, size);
}

bool PackageAnalyser::GetFileBuffByNode(const FileNode& node, unsigned char* buffer, uint32_t& size) const {
    // A caller with a 100-byte buffer for a 300-byte script gets false and size 300; with 400
    // bytes, size also becomes 300 and the script is decoded.
    if (!buffer || size < node.plain_size) {
        size = node.plain_size;
        return false;
    }
    size = node.plain_size;
    if (node.package >= packages_.size()) return false;
    const Package& pkg = packages_[node.package];
    // Bounds were checked when the package was read; checked again because a node
    // may outlive the tree it came from in a caller's hands.
    if (uint64_t(node.offset) + node.stored_size > pkg.data_size) return false;
    const unsigned char* stored = pkg.bytes.data() + pkg.data_offset + node.offset;
    return package::DecodeBlock(stored, node.stored_size, pkg.key, buffer, node.plain_size);
}

// out is untouched when the path is unknown; when decoding fails it has the plain size, but its
// content must not be used.
bool PackageAnalyser::ReadFile(std::string_view path, std::vector<unsigned char>& out) const {
    const FileNode* node = nullptr;
    if (!GetFileNode(path, node)) return false;
    out.resize(node->plain_size);
    uint32_t size = node->plain_size;
    // A non-null buffer even for an empty file, so the size query is not taken for a miss.
    unsigned char none = 0;
    return GetFileBuffByNode(*node, out.empty() ? &none : out.data(), size);
}

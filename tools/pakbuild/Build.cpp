/*
 * Implements the build command: it gathers the .lua files below a directory, sorts them, loads
 * each one under its stored path and hands them all to WritePackage. The output file is touched
 * only after every source has been read and the package exists in memory, so a bad input leaves an
 * earlier package as it was.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "Commands.h"
#include "resource/PathTool.h"
#include "resource/XFile.h"
#include "script/package/PackageWriter.h"

namespace pakbuild {
namespace {

// Case counts, so "a.LUA" is left out, while a file named just ".lua" is taken.
bool EndsWithLua(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0;
}

// Collects the relative paths of every regular "*.lua" below root; symbolic
// links are not followed, so the walk always ends.
bool Walk(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
    // rel is empty only for the root itself. Keeping it apart from root gives collected paths such
    // as "ui/a.lua" with no leading slash and no trace of where root lies.
    std::string dirPath = rel.empty() ? root : root + "/" + rel;
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) {
        std::fprintf(stderr, "pakbuild: cannot list %s: %s\n", dirPath.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Without this skip the walk would descend into the same folder again and again.
        if (name == "." || name == "..") continue;
        std::string childRel = rel.empty() ? name : rel + "/" + name;
        struct stat st;
        if (lstat((root + "/" + childRel).c_str(), &st) != 0) continue;
        // The recursive call stands to the left of && so that it runs even after an earlier
        // failure; every folder that cannot be listed gets its message, and the result is still
        // false. lstat describes a link itself, so a link matches neither branch.
        if (S_ISDIR(st.st_mode))
            ok = Walk(root, childRel, out) && ok;
        else if (S_ISREG(st.st_mode) && EndsWithLua(name))
            out.push_back(childRel);
    }
    closedir(dir);
    return ok;
}

std::string StoredPath(const std::string& prefix, const std::string& rel) {
    return prefix.empty() ? rel : prefix + "/" + rel;
}

}  // namespace

int Build(const Options& options) {
    if (options.args.size() != 2) {
        std::fprintf(stderr, "pakbuild: build needs OUT.pak and DIR (see --help)\n");
        return kUsage;
    }
    const std::string& outPath = options.args[0];
    const std::string& root = options.args[1];
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "pakbuild: %s is not a directory\n", root.c_str());
        return kBadInput;
    }
    // Written only into a folder that is there: a mistyped output path should
    // not quietly grow a tree of folders.
    const std::string parent = PathTool::GetParentPath(outPath);
    // An empty parent, as for a bare file name, is let through without a check.
    if (!parent.empty() && (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        std::fprintf(stderr, "pakbuild: the output folder %s does not exist\n", parent.c_str());
        return kUsage;
    }
    std::vector<std::string> files;
    if (!Walk(root, "", files)) return kBadInput;
    if (files.empty()) {
        std::fprintf(stderr, "pakbuild: %s holds no .lua files\n", root.c_str());
        return kBadInput;
    }
    // Byte-wise order (the prefix is common to all), so the same input gives the same bytes.
    std::sort(files.begin(), files.end());
    std::vector<package::PackageEntry> entries;
    entries.reserve(files.size());
    for (const std::string& rel : files) {
        package::PackageEntry entry{StoredPath(options.prefix, rel), {}};
        std::string source = root + "/" + rel;
        XFile file;
        if (!file.Open(source, "rb") || !file.ReadAll(entry.plain)) {
            std::fprintf(stderr, "pakbuild: cannot read %s\n", source.c_str());
            return kBadInput;
        }
        // 0x1B is the first byte of a precompiled Lua chunk. The empty test comes first because an
        // empty script is accepted and has no byte to look at.
        if (!entry.plain.empty() && entry.plain[0] == 0x1B) {
            std::fprintf(stderr, "pakbuild: %s: binary chunks are not accepted\n", source.c_str());
            return kBadInput;
        }
        entries.push_back(std::move(entry));
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!package::WritePackage(entries, options.key, bytes, error)) {
        std::fprintf(stderr, "pakbuild: %s\n", error.c_str());
        return kBadInput;
    }
    // Written beside the target and renamed, so a reader never sees half a package.
    std::string temp = outPath + ".tmp";
    // The rename is tried only after a complete save. The added ".tmp" keeps the temporary file in
    // the target's own folder, so the rename does not cross file systems.
    if (!PathTool::SaveDataToFile(temp, bytes.data(), bytes.size()) ||
        std::rename(temp.c_str(), outPath.c_str()) != 0) {
        // The message comes before the cleanup because remove could change errno.
        std::fprintf(stderr, "pakbuild: cannot write %s: %s\n", outPath.c_str(), std::strerror(errno));
        std::remove(temp.c_str());
        return kBadInput;
    }
    return kOk;
}

}  // namespace pakbuild

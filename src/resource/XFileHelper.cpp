/*
 * Works on real paths through stat, C streams and directory calls, leaving path parsing and
 * directory creation partly to PathTool. Copying builds on CreateFile, and deletion calls itself
 * for each directory entry. The name functions only cut strings and never look at the disk.
 */
#include "resource/XFileHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "diag/Log.h"
#include "resource/PathTool.h"

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Accepts both separators and gives 0 for a bare name. For "a/b.png" it gives 2.
size_t FileNameStart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

bool XFileHelper::IsExist(const std::string& path) { return PathTool::IsFileExsit(path); }

bool XFileHelper::IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool XFileHelper::CreateFile(const std::string& path) {
    std::string dir = PathTool::GetParentPath(path);
    if (!dir.empty() && !PathTool::CreateDirectories(dir)) {
        CCLog(3, "XFileHelper::CreateFile Create Dir Fail %s     %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    // Opening with "wb" creates or empties the file, and the FilePtr closes it again on return.
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        CCLog(3, "XFileHelper::CreateFile First Open File Fail %s", path.c_str());
        return false;
    }
    return true;
}

bool XFileHelper::CopyFile(const std::string& src, const std::string& dst) {
    FilePtr in(std::fopen(src.c_str(), "rb"));
    if (!in) {
        CCLog(3, "XFileHelper::CopyFile test open src file fail %s", src.c_str());
        return false;
    }
    // Run for its side effect of making the parent directories; the file itself is opened again
    // below.
    if (!CreateFile(dst)) {
        CCLog(3, "XFileHelper::CopyFile test create dst file fail");
        return false;
    }
    FilePtr out(std::fopen(dst.c_str(), "wb"));
    if (!out) {
        CCLog(3, "XFileHelper::CopyFile test open dst file fail");
        return false;
    }
    unsigned int size = 0;
    size_t chunk = kCopyChunk;
    // A small source gets a buffer of its own size. An empty one still needs 1 byte: with a chunk
    // of 0, got < chunk could never hold and the loop would not end.
    if (PathTool::GetFileSize(src, size) && size < chunk) chunk = size ? size : 1;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[chunk]);
    if (!buffer) return false;
    // Chunked, so a source of any size arrives whole.
    for (;;) {
        size_t got = std::fread(buffer.get(), 1, chunk, in.get());
        if (got && std::fwrite(buffer.get(), 1, got, out.get()) != got) return false;
        if (got < chunk) break;
    }
    // A short read also ends the loop on an error, so the two cases are told apart here.
    if (std::ferror(in.get())) return false;
    // Buffered bytes may reach the disk only at fclose, so its result decides success. release()
    // keeps FilePtr from closing the stream twice.
    return std::fclose(out.release()) == 0;
}

bool XFileHelper::DeleteFileOrDirectory(const std::string& path) {
    struct stat st;
    // lstat looks at a link itself, so a link to a directory goes to unlink below. A path that is
    // already missing counts as deleted.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        // Following these two entries would recurse into the directory itself or its parent.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // The call stands before && so that the remaining entries are still deleted after one has
        // failed.
        ok = DeleteFileOrDirectory(path + "/" + entry->d_name) && ok;
    }
    ::closedir(dir);
    return ::rmdir(path.c_str()) == 0 && ok;
}

std::string XFileHelper::GetFilePath(const std::string& path) { return PathTool::GetDirectory(path); }

std::string XFileHelper::GetFileName(const std::string& path) { return path.substr(FileNameStart(path)); }

std::string XFileHelper::GetFileType(const std::string& path) {
    std::string name = GetFileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool XFileHelper::MatchString(const std::string& path, const std::string& ext) {
    // A substring test: "peg" matches a.jpeg, and an empty ext matches every path.
    return GetFileType(path).find(ext) != std::string::npos;
}

std::string XFileHelper::ChangeExtension(const std::string& path, const std::string& ext) {
    size_t start = FileNameStart(path);
    size_t dot = path.rfind('.');
    // A dot before the file name belongs to a directory: in "a.b/c" the dot is at 1 and the name
    // starts at 4, so ".png" gives "a.b/c.png".
    std::string stem = (dot == std::string::npos || dot < start) ? path : path.substr(0, dot);
    if (ext.empty()) return stem;
    return stem + (ext.front() == '.' ? ext : "." + ext);
}

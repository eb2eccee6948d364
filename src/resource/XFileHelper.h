#pragma once
// File-system helpers on real paths: existence, creation, copying, recursive
// deletion, and the name parts of a path.
#include <string>

class XFileHelper {
public:
    // Buffer size of CopyFile: sources larger than this are copied in several steps.
    static constexpr size_t kCopyChunk = 0xA00000;

    // stat() succeeds.
    static bool IsExist(const std::string& path);
    // path exists and is a directory.
    static bool IsDirectory(const std::string& path);
    // Creates the parent directories, then an empty file (an existing one is
    // emptied); false with a log line when either step fails.
    static bool CreateFile(const std::string& path);
    // Copies src to dst, creating dst's directories. On failure the destination is
    // left as far as the copy got and the step is logged.
    static bool CopyFile(const std::string& src, const std::string& dst);
    // Removes a file, or a directory with everything below it (symbolic links are
    // removed, never followed). True when nothing is left at path.
    static bool DeleteFileOrDirectory(const std::string& path);
    // The directory part of path, up to and including its last separator.
    static std::string GetFilePath(const std::string& path);
    // The last component of path.
    static std::string GetFileName(const std::string& path);
    // The extension after the last "." of the file name, or "".
    static std::string GetFileType(const std::string& path);
    // The file's extension contains ext.
    static bool MatchString(const std::string& path, const std::string& ext);
    // path with the file name's extension replaced by ext (a leading "." in ext is
    // optional); a name without an extension gets one.
    static std::string ChangeExtension(const std::string& path, const std::string& ext);
};

/*
 * Turns resource names into canonical paths and hashes, and does the file-system work of storing
 * files. A name has to pass through NormalizePath before GetPathHashInfo, which hashes the bytes
 * as given, so "a" and "/a" would not match otherwise. The splitting and joining helpers work on
 * text alone and never look at the disk. SaveDataToFile builds on the others: it deletes the old
 * file, derives the parent with GetParentPath and creates it with CreateDirectories before
 * writing.
 */
#include "resource/PathTool.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "diag/Log.h"
#include "resource/MpqCrypt.h"

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string Slashed(std::string_view p) {
    std::string out(p);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}
}  // namespace

std::string PathTool::NormalizePath(std::string_view p) {
    if (p.size() > kMaxPathLength) {
        CCLog(3, "PathTool::NormalizePath path too long (%zu bytes)", p.size());
        return {};
    }
    size_t start = 0;
    while (start < p.size() && p[start] == ' ')
        ++start;
    std::string out;
    out.reserve(p.size() - start + 1);
    out.push_back('/');
    // The "/" just pushed counts as a separator, so leading ones merge with it: "  //a//b/"
    // becomes "/a/b/", and empty text becomes "/".
    bool lastWasSeparator = true;
    for (size_t i = start; i < p.size(); ++i) {
        if (IsSeparator(p[i])) {
            if (!lastWasSeparator) out.push_back('/');
            lastWasSeparator = true;
        } else {
            out.push_back(p[i]);
            lastWasSeparator = false;
        }
    }
    // The added "/" can push the result over the limit: 255 bytes without any separator make 256.
    if (out.size() > kMaxPathLength) {
        CCLog(3, "PathTool::NormalizePath path too long (%zu bytes)", out.size());
        return {};
    }
    return out;
}

std::string PathTool::TrimSlash(std::string_view p) {
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    return std::string(p);
}

std::string PathTool::NormalieWorkPath(std::string_view p) {
    std::string out = Slashed(p);
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

std::string PathTool::GetParentPath(std::string_view p) {
    std::string out = Slashed(p);
    size_t slash = out.rfind('/');
    if (slash == std::string::npos) return {};
    // "/name" gives "" just as "name" does, so SaveDataToFile creates no directory for either.
    out.resize(slash);
    return out;
}

std::vector<std::string> PathTool::BreakPaths(std::string_view p) {
    std::vector<std::string> parts;
    size_t begin = 0;
    // Running one step past the end closes the last part, which no separator follows.
    for (size_t i = 0; i <= p.size(); ++i) {
        if (i == p.size() || IsSeparator(p[i])) {
            if (i > begin) parts.emplace_back(p.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return parts;
}

std::string PathTool::GeneratePathFromStrVec(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back('/');
        out += parts[i];
    }
    return out;
}

std::string PathTool::CombinePath(std::string_view base, std::string_view rel) {
    std::vector<std::string> out;
    if (!base.empty() && IsSeparator(base.front()))
        out.emplace_back();  // keeps the leading "/" through the join
    // "." and ".." in base are collected as they are; those in rel act on what is collected so
    // far: "/a/b" with "../c" gives "/a/c".
    for (std::string& part : BreakPaths(base))
        out.push_back(std::move(part));
    for (std::string& part : BreakPaths(rel)) {
        if (part == "..") {
            if (!out.empty()) out.pop_back();
        } else if (part != ".") {
            out.push_back(std::move(part));
        }
    }
    return GeneratePathFromStrVec(out);
}

std::string PathTool::GetDirectory(std::string_view p) {
    size_t slash = p.find_last_of("/\\");
    if (slash == std::string_view::npos) return {};
    return std::string(p.substr(0, slash + 1));
}

std::string PathTool::GetFileExtName(std::string_view p) {
    size_t dot = p.rfind('.');
    if (dot == std::string_view::npos) return {};
    return std::string(p.substr(dot + 1));
}

bool PathTool::IsFileExsit(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

bool PathTool::GetFileSize(const std::string& p, unsigned int& size) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) > UINT32_MAX) return false;
    size = unsigned(st.st_size);
    return true;
}

bool PathTool::DeleteFile(const std::string& p) { return std::remove(p.c_str()) == 0; }

bool PathTool::CreateDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    std::string prefix;
    prefix.reserve(dir.size());
    for (size_t i = 0; i <= dir.size(); ++i) {
        // i > 0 skips the empty prefix of an absolute path: "/a/b" makes "/a", then "/a/b".
        if (i == dir.size() || (dir[i] == '/' && i > 0)) {
            prefix.assign(dir, 0, i);
            // EEXIST also comes back for a plain file of that name, so the stat at the end has to
            // confirm a directory.
            if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathTool::SaveDataToFile(const std::string& p, const void* data, size_t len) {
    if (IsFileExsit(p) && !DeleteFile(p)) return false;
    std::string parent = GetParentPath(p);
    if (!parent.empty() && !CreateDirectories(parent)) return false;
    FILE* file = std::fopen(p.c_str(), "wb");
    if (!file) return false;
    // fwrite is skipped for len 0, so data may then be null.
    bool written = len == 0 || std::fwrite(data, 1, len, file) == len;
    // Buffered bytes may reach the file only at fclose, so its failure counts as a failed write.
    bool closed = std::fclose(file) == 0;
    return written && closed;
}

void PathTool::InitCryptTable() { mpq::CryptTable(); }

uint32_t PathTool::HashString(uint32_t type, std::string_view p) {
    return mpq::Hash(type, reinterpret_cast<const unsigned char*>(p.data()), p.size(), false);
}

PathHashInfo PathTool::GetPathHashInfo(std::string_view p) {
    return PathHashInfo{HashString(0, p), HashString(1, p), HashString(2, p)};
}
